#include "FatGrowInPlace.h"

#include "FatVolumeFit.h"
#include "KSVolume.h"

namespace {
struct FatTypeWindow {
    uint64_t leastClusters, mostClusters, largestPartition;
};

// The cluster counts each type holds, as the readers tell the types apart.
bool WindowOf(uint8_t fileSystem, FatTypeWindow& window)
{
    switch (fileSystem) {
    case KS_FS_FAT12:
        window = {1, 4084, kFat12LargestPartition};
        return true;
    case KS_FS_FAT16:
        window = {4085, 65524, kFat16LargestPartition};
        return true;
    case KS_FS_FAT32:
        window = {65525, 0x0FFFFFF5, 0xFFFFFFFF};
        return true;
    default:
        return false;
    }
}

// Bytes of table per 2 clusters: FAT12 packs 3, FAT16 4, FAT32 8.
uint64_t TableBytesPerPair(uint8_t fileSystem)
{
    return fileSystem == KS_FS_FAT12 ? 3 : fileSystem == KS_FS_FAT16 ? 4 : 8;
}
} // namespace

uint32_t FatSizeFor(const _KS_VOLUME& v, uint64_t sectors)
{
    // The tables hold an entry for each cluster of what the system area leaves, and
    // the two entries before the first.
    const uint64_t spc = v.SectorsPerCluster;
    const uint64_t pair = TableBytesPerPair(v.FileSystem);
    const uint64_t room = sectors + 2 * spc - v.RootDirSectors - v.ReservedSectors;
    return static_cast<uint32_t>(room * pair / (1024 * spc + pair * v.NumberOfFats) + 1);
}

bool FatGrowsInPlace(const _KS_VOLUME& v, uint64_t sectors, bool fat32Asked)
{
    // Only a record its file system's reader wrote holds the volume's own figures; one
    // built without (every sector stored) counts its blocks, not the volume's clusters.
    FatTypeWindow window{};
    if (!WindowOf(v.FileSystem, window) || (v.Flags & KS_VOLFLAG_NO_FS_READER) != 0 || sectors <= v.TotalSectors ||
        sectors > window.largestPartition || v.SectorsPerCluster == 0 || v.NumberOfFats == 0)
        return false;
    if (v.FileSystem != KS_FS_FAT12) {
        const FatVolumeLayout plan = PlanFatVolumeLayout(FatVolumeShapeOf(v), sectors, fat32Asked);
        if (!plan.fits || plan.laidAnew)
            return false;
    }
    const uint64_t fat = FatSizeFor(v, sectors);
    const uint64_t system = uint64_t(v.ReservedSectors) + fat * v.NumberOfFats + v.RootDirSectors;
    if (system >= sectors)
        return false;
    const uint64_t clusters = (sectors - system) / v.SectorsPerCluster;
    return clusters >= window.leastClusters && clusters <= window.mostClusters &&
           (clusters + 2) * TableBytesPerPair(v.FileSystem) <= fat * 512 * 2;
}

bool RestoreKeepsVolumeSize(const _KS_VOLUME& v, uint64_t sectors, bool sectorBySector)
{
    // An NTFS volume may end one sector before its partition: that sector holds the
    // copy of its boot sector.
    const bool larger = sectors > v.TotalSectors && !(v.FileSystem == KS_FS_NTFS && sectors == v.TotalSectors + 1);
    if (!larger)
        return false;
    if (sectorBySector)
        return true;
    const bool resized = v.FileSystem == KS_FS_NTFS || v.FileSystem == KS_FS_FAT16 || v.FileSystem == KS_FS_FAT32;
    return !resized && !FatGrowsInPlace(v, sectors, false);
}
