// Whether a FAT16 or FAT32 volume can be laid onto a partition of a given size, and
// the fewest sectors that take it. The FAT copier lays every volume out by this plan,
// and the restore engine, the partition edit page and the
// clone plan ask it before they accept or offer a size, so that none of them offers
// what the copier then refuses.
#pragma once

#include <cstdint>

struct _KS_VOLUME;

// A FAT volume as it stands: its boot area's figures and the clusters it uses.
struct FatVolumeShape {
    bool fat32 = false;
    uint64_t totalSectors = 0;
    uint32_t clusterSectors = 0;
    uint32_t reservedSectors = 0;
    uint32_t fatCount = 0;
    uint32_t rootDirSectors = 0; // the fixed root directory; 0 on FAT32
    uint32_t fatSectors = 0;     // one table
    uint64_t usedClusters = 0;   // clusters in use (bad ones too)

    uint64_t DataStart() const;
    uint64_t Clusters() const;
};

// The volume's shape on the partition.
struct FatVolumeLayout {
    bool fits = false;
    // All of the partition (a FAT volume counts its sectors in 32 bits: at most that).
    uint64_t volumeSectors = 0;
    uint32_t clusterSectors = 0; // the volume's own, a smaller one its clusters split into, or a new one
    uint32_t fatSectors = 0;
    // Laid out anew: another FAT type, or clusters larger than the volume's own, which
    // its files are copied into one by one. The new layout's type and system area.
    bool laidAnew = false;
    bool fat32 = false;
    uint32_t reservedSectors = 0;
    uint32_t rootDirSectors = 0;
};

// A volume record's shape (a FAT16 or FAT32 volume read by file system); its used
// sectors count the system area and the clusters in use.
FatVolumeShape FatVolumeShapeOf(const _KS_VOLUME& volume);

// The layout on a partition of partitionSectors, wherever the clusters in use lie.
// At its own size the volume stays as it is. Smaller: the volume's own cluster size
// where it leaves enough clusters for the FAT type, else the largest smaller one that
// does; tables as small as the clusters allow. Larger: the volume's own cluster size
// where the type holds that many of them; else it is laid out anew, with the nearest
// cluster size that holds its type on the whole partition (larger clusters where there
// would be too many). A FAT16 volume becomes FAT32 (laid out anew) on more sectors than
// FAT16's largest partition (8,386,928), and wherever fat32Asked (the target partition
// is a FAT32 one) and FAT32 can hold it.
// Does not fit where no cluster size keeps the type or the clusters in use do not
// all fit (counted as if every one held a file of its own where clusters merge), and
// where the volume's own figures do not add up to its type.
FatVolumeLayout PlanFatVolumeLayout(const FatVolumeShape& volume, uint64_t partitionSectors, bool fat32Asked = false);

// FAT16's largest partition: more sectors take FAT32.
constexpr uint64_t kFat16LargestPartition = 8386928;

// The fewest sectors from which every partition up to the volume's own size takes
// the volume (PlanFatVolumeLayout fits), with a few clusters to spare above the FAT
// type's least count; the volume's own size where it cannot shrink.
uint64_t SmallestFatVolumeSectors(const FatVolumeShape& volume);
