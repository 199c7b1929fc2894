#include "RestoreRoad.h"

#include "FatGrowInPlace.h"
#include "FatLayout.h"

bool RestoresAtSameSize(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target)
{
    return target.SectorCount == source.TotalSectors ||
           (source.FileSystem == KS_FS_NTFS && target.SectorCount == source.TotalSectors + 1);
}

RestoreRoad ChooseRestoreRoad(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option)
{
    if (source.FileSystem == 0 || (source.FileSystem >= 10 && source.FileSystem <= 254))
        return RestoreRoad::kBadVolume;
    if (source.BytesPerSector != 512 || source.SectorsPerCluster == 0)
        return RestoreRoad::kBadVolume;
    if (option != 0 && target.SectorCount < source.TotalSectors)
        return RestoreRoad::kSectorCopyTooLong;
    if (option != 0 || RestoresAtSameSize(source, target))
        return RestoreRoad::kSectorWalk;
    const bool larger = target.SectorCount > source.TotalSectors;
    if (source.FileSystem == KS_FS_NTFS)
        // A larger partition gets the volume as it is, then grows it; a smaller one
        // gets a copy shrunk before the partition is written.
        return larger ? RestoreRoad::kGrowNtfs : RestoreRoad::kCopyNtfs;
    if (source.FileSystem == KS_FS_FAT16 || source.FileSystem == KS_FS_FAT32) {
        // A larger FAT volume keeps its clusters when the partition's size calls for
        // the same cluster size: only its FATs grow. Anything else is resized.
        return FatRestoreUsesCopier(source, target, option) ? RestoreRoad::kCopyFat : RestoreRoad::kGrowFat;
    }
    if (!larger)
        return RestoreRoad::kNoSmallerRoad;
    // A FAT12 volume grows in place where FAT12 holds its clusters on the partition.
    // Any other (one not recognised, a FAT12 volume FAT12 cannot hold there) keeps its
    // sectors as they stand at the partition's start, system area and all: the pages
    // say so before the run.
    return RestoreKeepsVolumeSize(source, target.SectorCount, false) ? RestoreRoad::kSectorWalk : RestoreRoad::kGrowFat;
}
