// The shape of a FAT16/FAT32 volume and the shape it takes on a new length with its
// own cluster size or smaller ones: what the relayout plans before it moves a byte.
// Deciding from the clusters in use alone lets a caller ask "would the copy fit"
// without a copy of the volume.
#pragma once

#include <cstdint>

struct FatShape {
    bool fat32 = false;
    uint32_t clusterSectors = 0;
    uint32_t reserved = 0;
    uint32_t fats = 0;
    uint32_t rootSectors = 0;
    uint32_t fatSectors = 0;
    uint64_t totalSectors = 0;

    uint64_t DataStart() const { return uint64_t(reserved) + uint64_t(fats) * fatSectors + rootSectors; }
    uint64_t Clusters() const
    {
        return totalSectors > DataStart() ? (totalSectors - DataStart()) / clusterSectors : 0;
    }
    uint32_t EntryBytes() const { return fat32 ? 4 : 2; }
};

// The shape a FAT16/FAT32 boot sector describes; false for FAT12 and anything that
// does not add up.
bool ReadFatShape(const unsigned char* boot, FatShape& shape);

// The smallest table that holds an entry for every cluster of the new length, with
// clusters of clusterSectors; false when that length leaves the volume no valid count
// of clusters for its FAT type.
bool PlanFatShape(const FatShape& old, uint64_t newSectors, uint32_t clusterSectors, FatShape& shape);

// What the relayout does on a new length.
struct FatRelayoutPlan {
    FatShape shape;
    uint32_t pieces = 1; // new clusters per old one
    uint64_t kept = 0;   // old clusters whose every piece lies within the new length
    bool packed = false; // clusters in use past the kept ones move to the front
};

// The plan for newSectors from the number of clusters in use and the highest of them
// (a FAT cluster number, 0 when none is in use): the volume's own cluster size where
// it leaves enough clusters for the FAT type, else the largest smaller one that does
// on a shrink; clusters in use past the new end packed at the front of the data area,
// which needs room for all of them and a data area that does not start later. false
// when no plan fits.
bool PlanFatRelayout(const FatShape& old, uint64_t newSectors, uint64_t usedClusters, uint64_t lastUsed,
                     FatRelayoutPlan& plan);
