/*
 * Counts the bitmap's used clusters and finds the highest one, then accepts the length when the
 * copier's own relayout plan fits it or libparted is not known to refuse it.
 */
#include "FatCopyPlan.h"

#include <algorithm>

#include "FatShapePlan.h"

namespace {
constexpr uint32_t kPartedLeastFat32Cluster = 8; // sectors: 4 KiB

bool PartedAlwaysRefuses(const FatShape& old, uint64_t newSectors)
{
    if (old.fat32 ? old.clusterSectors < kPartedLeastFat32Cluster : old.clusterSectors == 1)
        return true;
    FatShape own;
    // A growth is never counted as refused here, only a shrink without a shape at the own cluster
    // size.
    return newSectors < old.totalSectors && !PlanFatShape(old, newSectors, old.clusterSectors, own);
}
}

bool FatCopierCanLay(const unsigned char bootSector[512], const uint8_t* bitmap, uint64_t bitmapBytes,
                     uint64_t newSectors)
{
    FatShape old;
    if (bootSector == nullptr || !ReadFatShape(bootSector, old) || newSectors == old.totalSectors)
        return true;
    uint64_t used = 0, lastUsed = 0;
    // Bits past the volume's cluster count are ignored, and a null bitmap counts nothing as used.
    const uint64_t clusters = bitmap != nullptr ? std::min(old.Clusters(), bitmapBytes * 8) : 0;
    for (uint64_t c = 0; c < clusters; ++c)
        if ((bitmap[c / 8] >> (c % 8)) & 1) {
            ++used;
            // Bit 0 is FAT cluster 2, so lastUsed holds FAT numbering.
            lastUsed = c + 2;
        }
    FatRelayoutPlan plan;
    return PlanFatRelayout(old, newSectors, used, lastUsed, plan) || !PartedAlwaysRefuses(old, newSectors);
}
