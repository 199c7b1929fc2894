/*
 * Reads an image volume record's file-system kind, flag bits and sizes, and from them works out
 * how much room a restore needs and what it writes. Kind maps the record's file-system code to the
 * console's enum, and most functions here branch on it. UsedWithMargin and KeepsSize feed
 * PlannedMinimum, which adds FatKindMinimum for FAT or the NTFS fit's smallest size for NTFS.
 * RestoredKind asks the FAT copier's layout plan which FAT type a new size gets. ExtentFirst and
 * ExtentLast give the partition's span on its source disk.
 */
#include "SourceVolumeFacts.h"

#include "FatMetadataSize.h"
#include "FatVolumeFit.h"
#include "NtfsVolumeFit.h"
#include "PartitionRules.h"
#include "layout/PartitionSlot.h"

namespace SourceVolumeFacts {

enumFILE_SYSTEM_TYPE Kind(const _KS_VOLUME& v)
{
    return GetFileSysTypeFromVoltype(v.FileSystem);
}

bool IsPrimary(const _KS_VOLUME& v) { return (v.Flags & KS_VOLFLAG_PRIMARY) != 0; }
bool IsActive(const _KS_VOLUME& v) { return (v.Flags & KS_VOLFLAG_ACTIVE) != 0; }
bool IsSectorBySector(const _KS_VOLUME& v) { return (v.Flags & KS_VOLFLAG_NO_FS_READER) != 0; }
bool HasFatLimit(const _KS_VOLUME& v) { return (v.Flags & KS_VOLFLAG_PART_BIT1) != 0; }

bool IsResizable(const _KS_VOLUME& v)
{
    const enumFILE_SYSTEM_TYPE kind = Kind(v);
    // FAT12 and every other kind are left out, and so is any volume flagged as having no
    // file-system reader.
    return (kind == FILE_SYSTEM_FAT16 || kind == FILE_SYSTEM_FAT32 || kind == FILE_SYSTEM_NTFS) &&
           !IsSectorBySector(v);
}

uint64_t UsedWithMargin(const _KS_VOLUME& v)
{
    // Integer division makes the margin a fiftieth rounded down: 1,000,000 used gives 1,020,000,
    // while 49 used gives 49 with no margin.
    return v.UsedSectors + v.UsedSectors / 50;
}

bool KeepsSize(const _KS_VOLUME& v)
{
    // A total exactly equal to used plus margin still counts as room to shrink; only a total below
    // it keeps the size.
    return IsSectorBySector(v) || v.TotalSectors < UsedWithMargin(v);
}

uint64_t FatKindMinimum(const _KS_VOLUME& v)
{
    const enumFILE_SYSTEM_TYPE kind = Kind(v);
    uint64_t floor;
    switch (kind) {
    case FILE_SYSTEM_FAT12: floor = kFat12MinSectors; break;
    case FILE_SYSTEM_FAT16: floor = kFat16MinSectors; break;
    case FILE_SYSTEM_FAT32: floor = kFat32MinSectors; break;
    // NTFS and all unknown kinds get 0 here, so callers see no FAT floor for them.
    default: return 0;
    }
    // The cluster-count window's lower end is a few clusters below what some readers
    // take for the kind; a small slack keeps the volume clear of that edge.
    constexpr uint64_t kClusterSlack = 16;
    const uint32_t variant = static_cast<uint32_t>(kind);
    // A record with zero sectors per cluster is read as 1, so the data term below never collapses
    // to zero.
    const uint64_t cluster = v.SectorsPerCluster != 0 ? v.SectorsPerCluster : 1;
    const uint64_t data = (FatClusterCountWindow(kind).smallest + kClusterSlack) * cluster;
    const uint64_t reserved = kind == FILE_SYSTEM_FAT32 ? kFat32ReservedSectors : 1;
    // The boot area, the fixed root directory, kFatCount copies of the largest table for that
    // data, and the data itself; the larger of this and the kind's floor is returned.
    const uint64_t least =
        reserved + FixedRootSectors(variant) + kFatCount * LargestTableSectors(variant, data, cluster) + data;
    return least > floor ? least : floor;
}

uint64_t PlannedMinimum(const _KS_VOLUME& v)
{
    const enumFILE_SYSTEM_TYPE kind = Kind(v);
    // This branch relies on the enum's order: every kind numbered up to FILE_SYSTEM_NTFS is sized
    // from its data, and any later value falls through to the whole-volume case.
    if (kind <= FILE_SYSTEM_NTFS) {
        if (KeepsSize(v))
            return v.TotalSectors;
        // A volume already smaller than that lives at its own size: it may keep it.
        const uint64_t kindFloor = kind == FILE_SYSTEM_NTFS ? SmallestNtfsVolumeSectors(v) : FatKindMinimum(v);
        const uint64_t kindLeast = kindFloor < v.TotalSectors ? kindFloor : v.TotalSectors;
        // The larger of used plus margin and the kind's floor, where the floor has first been
        // capped at the volume's own total.
        return UsedWithMargin(v) > kindLeast ? UsedWithMargin(v) : kindLeast;
    }
    // Nothing reads an unknown file system: all of it is written back.
    return v.TotalSectors != 0 ? v.TotalSectors : v.UsedSectors;
}

enumFILE_SYSTEM_TYPE RestoredKind(const _KS_VOLUME& v, uint64_t sectors, enumFILE_SYSTEM_TYPE wanted,
                                  bool sectorBySector)
{
    const enumFILE_SYSTEM_TYPE own = Kind(v);
    if (own != FILE_SYSTEM_FAT16 && own != FILE_SYSTEM_FAT32)
        return wanted;
    // A sector-by-sector copy (asked for, or flagged on the volume), or a size equal to the
    // volume's own, keeps the type without consulting the plan.
    if (sectorBySector || IsSectorBySector(v) || sectors == v.TotalSectors)
        return own;
    // FAT32 is requested from the plan only when wanted is FAT32; a plan that does not fit leaves
    // the volume's own type.
    const FatVolumeLayout plan = PlanFatVolumeLayout(FatVolumeShapeOf(v), sectors, wanted == FILE_SYSTEM_FAT32);
    if (!plan.fits)
        return own;
    return plan.fat32 ? FILE_SYSTEM_FAT32 : FILE_SYSTEM_FAT16;
}

uint64_t ExtentFirst(const _KS_VOLUME& v)
{
    return VolumeSlotFirst(v);
}

uint64_t ExtentLast(const _KS_VOLUME& v)
{
    // Inclusive last sector: the span from StartLessHidden covering HiddenPlusTotal sectors, minus
    // one.
    return v.StartLessHidden + v.HiddenPlusTotal - 1;
}

} // namespace SourceVolumeFacts
