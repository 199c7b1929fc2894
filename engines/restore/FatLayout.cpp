/*
 * Backs the header's FAT decisions with lookups. FatClusterSizeFor maps a sector count to a
 * cluster size through per-type tables. FatRestoreUsesCopier checks that size against the volume's
 * own after FatGrowsInPlace has been asked. FatRestoreFits consults the copier's layout plan only
 * when the copier is chosen. PatchFatBootSector writes the new total and FAT size at fixed
 * boot-sector offsets.
 */
#include "FatLayout.h"

#include "FatVolumeFit.h"
#include "LittleEndian.h"

namespace {
// One row covers the sector counts from `from` up to but not including `below`.
struct ClusterRow {
    uint64_t from, below;
    uint32_t sectorsPerCluster;
};
constexpr ClusterRow kFat16Rows[] = {
    {33264, 65520, 1},      {65520, 131040, 2},     {131040, 262080, 4},    {262080, 524160, 8},
    {524160, 1048320, 16},  {1048320, 2096640, 32}, {2096640, 4193280, 64}, {4193280, 8386929, 128},
};
constexpr ClusterRow kFat32Rows[] = {
    {67536, 133056, 1},          {133056, 264096, 2},           {264096, 526176, 4},
    {526176, 16777152, 8},       {16777152, 33554304, 16},      {33554304, 67108608, 32},
    {67108608, 268435440, 64},   {268435440, 1048576000, 128},
};
}

// The first row that contains the count wins. For example, a FAT16 count of 100000 lies in the row
// from 65520 up to 131040 and gets 2.
uint32_t FatClusterSizeFor(uint8_t fileSystem, uint64_t sectors)
{
    if (fileSystem == KS_FS_FAT16) {
        for (const ClusterRow& row : kFat16Rows)
            if (sectors >= row.from && sectors < row.below)
                return row.sectorsPerCluster;
    } else if (fileSystem == KS_FS_FAT32) {
        for (const ClusterRow& row : kFat32Rows)
            if (sectors >= row.from && sectors < row.below)
                return row.sectorsPerCluster;
    }
    // Also reached for any other file system, and for counts below the first row or at or past the
    // last.
    return 1;
}

bool FatRestoreUsesCopier(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option)
{
    const bool fat = source.FileSystem == KS_FS_FAT16 || source.FileSystem == KS_FS_FAT32;
    // The sector-by-sector option, a non-FAT volume or an equal size never takes the copier; a
    // smaller partition always does.
    if (!fat || option != 0 || target.SectorCount == source.TotalSectors)
        return false;
    if (target.SectorCount < source.TotalSectors)
        return true;
    const bool asksFat32 = FatTargetAsksFat32(target);
    if (FatGrowsInPlace(source, target.SectorCount, asksFat32))
        return false;
    return FatClusterSizeFor(source.FileSystem, target.SectorCount) != source.SectorsPerCluster ||
           (source.FileSystem == KS_FS_FAT16 && asksFat32);
}

bool FatTargetAsksFat32(const _KS_RESTORE_TARGET& target)
{
    return target.FileSystem == KS_FS_FAT32;
}

bool FatRestoreFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option)
{
    // The layout plan is consulted only when the copier would lay the volume out.
    return !FatRestoreUsesCopier(source, target, option) ||
           PlanFatVolumeLayout(FatVolumeShapeOf(source), target.SectorCount, FatTargetAsksFat32(target)).fits;
}

void PatchFatBootSector(unsigned char boot[512], uint8_t fileSystem, uint64_t sectors, uint32_t fatSize)
{
    if (fileSystem == KS_FS_FAT32) {
        // FAT32 keeps the 16-bit total at zero, the total at 32 and the FAT size at 36; offset 22
        // is left untouched.
        StoreLE16(boot + 19, 0);
        StoreLE32(boot + 32, static_cast<uint32_t>(sectors));
        StoreLE32(boot + 36, fatSize);
        return;
    }
    StoreLE16(boot + 22, static_cast<uint16_t>(fatSize));
    // For example, 70000 sectors exceeds 0xFFFF, so offset 19 gets zero and offset 32 gets 70000.
    if (sectors > 0xFFFF) {
        StoreLE16(boot + 19, 0);
        StoreLE32(boot + 32, static_cast<uint32_t>(sectors));
    } else {
        StoreLE16(boot + 19, static_cast<uint16_t>(sectors));
        StoreLE32(boot + 32, 0);
    }
}
