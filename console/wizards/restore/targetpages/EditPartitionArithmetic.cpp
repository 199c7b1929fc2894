/*
 * Provides the edit-partition page's arithmetic: the smallest size each file system allows, the
 * size labels, the page's MB figures turned into a sector range, that range read back as MB, and
 * the range written into AddPartitionParam. Operation and Shown both measure the space before from
 * BeforeBase and the hidden sectors, so a range Operation builds reads back through Shown on the
 * same base. Operation snaps differences of up to kSnapSectors back to the partition's own
 * sectors, and IsNudge uses kNudgeSectors to spot an edit that only nudges the size. ApplyEdit
 * writes only what the operation changed, then keeps FAT sizes within what the file system
 * supports.
 */
#include "EditPartitionArithmetic.h"

#include <algorithm>
#include <sstream>

#include "FatVolumeFit.h"
#include "NtfsVolumeFit.h"

#include "MegaBytes.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"

namespace {

constexpr uint64_t kSnapSectors = 205;     // a move or resize this small keeps the old sector
constexpr uint64_t kNudgeSectors = 20479;  // ... and a count this close is only a nudge
constexpr double kLargestShownMB = 511500;
constexpr double kShownCapMB = 512000;
constexpr double kFat32LimitedMB = 393216;
constexpr uint64_t kFat32LimitedRegion = 805306368ull;
constexpr uint32_t kLockedFatCluster = 64;

// The difference is taken from the larger value, so unsigned numbers never wrap.
uint64_t Distance(uint64_t a, uint64_t b)
{
    return a > b ? a - b : b - a;
}

std::string MBText(double mb)
{
    std::ostringstream s;
    s << mb;
    return s.str();
}

} // namespace

namespace EditPartitionArithmetic {

uint64_t PageMBToSectors(double mb)
{
    // The page counts 2048 sectors per MB. For example, 1.5 MB gives 3072 sectors, and 0 or less
    // gives 0.
    return mb <= 0 ? 0 : static_cast<uint64_t>(mb * 2048.0);
}

bool IsLocked(const _KS_VOLUME& v)
{
    return (v.Flags & (KS_VOLFLAG_PART_BIT1 | KS_VOLFLAG_PART_BIT2)) != 0;
}

uint64_t MinimumSectors(const _KS_VOLUME& v, uint64_t ntfsMinimum)
{
    switch (v.FileSystem) {
    case KS_FS_FAT16:
    case KS_FS_FAT32: {
        // A volume already smaller than its variant's smallest partition lives at its
        // own size, as it stands: the page offers that size, and states it.
        const uint64_t variant =
            std::min<uint64_t>(v.FileSystem == KS_FS_FAT16 ? kFat16MinSectors : kFat32MinSectors, v.TotalSectors);
        // The largest of three wins: the variant's smallest size (capped at the volume's own
        // total), the used sectors, and the smallest FAT volume of this shape.
        return std::max({variant, uint64_t(v.UsedSectors), SmallestFatVolumeSectors(FatVolumeShapeOf(v))});
    }
    // The caller's NTFS minimum sets a floor under the volume's own smallest size.
    case KS_FS_NTFS: return std::max(SmallestNtfsVolumeSectors(v), ntfsMinimum);
    default: return 0;
    }
}

SizeLabels Labels(const _KS_VOLUME& v, double maximumMB, bool sectorBySector, bool makeActive, uint64_t freeBefore,
                  uint64_t totalSectors, uint64_t freeAfter, uint64_t ntfsMinimum)
{
    const uint64_t minimum = MinimumSectors(v, ntfsMinimum);
    // The FAT32 limit applies only to a locked FAT32 volume being made active on a region above
    // kFat32LimitedRegion sectors.
    const bool fat32Limited = IsLocked(v) && v.FileSystem == KS_FS_FAT32 && makeActive &&
                              freeBefore + totalSectors + freeAfter > kFat32LimitedRegion;
    double m = maximumMB;
    // For example, 600000 MB becomes 512000, or 393216 when limited, and 450000 MB becomes 393216
    // only when limited.
    if (m > kLargestShownMB)
        m = fat32Limited ? kFat32LimitedMB : kShownCapMB;
    else if (kFat32LimitedMB < m && fat32Limited)
        m = kFat32LimitedMB;

    SizeLabels labels;
    if (sectorBySector) {
        // A sector-by-sector copy can only be its whole size, so both labels show it, counting 512
        // bytes per sector.
        const std::string whole = GetFileSizeString(static_cast<long long>(v.TotalSectors * 512));
        labels.minimum = "Minimum partition size:" + whole;
        labels.maximum = "Maximum partition size:" + whole;
        return labels;
    }
    const std::string minimumText = GetFileSizeString(static_cast<long long>(minimum * 512));
    labels.minimum = "Minimum partition size:" + minimumText;
    if (v.FileSystem == KS_FS_NTFS) {
        // When the NTFS minimum already reaches the largest shown size, the maximum label repeats
        // the minimum's text.
        if (minimum < PageMBToSectors(m))
            labels.maximum = "Maximum partition size:" +
                             (m / 1024 > 1000.0 ? MBText(m / 1024) + "GB" : MBText(m) + "MB");
        else
            labels.maximum = "Maximum partition size:" + minimumText;
    } else {
        labels.maximum = "Maximum partition size:" + MBText(m) + "MB";
    }
    return labels;
}

uint64_t BeforeBase(const EditItemFacts& item)
{
    // With no previous item, a primary counts from the first track and a logical from 0. Otherwise
    // counting starts at a free previous item's start, or at the item's start less its hidden
    // sectors.
    if (!item.hasPrevious)
        return item.primary ? item.sectorsPerTrack : 0;
    return item.previousFree ? item.previousStart : item.start - item.hidden;
}

MOVE_RESIZE_OPERATION_PARAM Operation(const EditItemFacts& item, const MOVERESIZE_MANAGER_PARAM& sizes,
                                      bool useCorrected)
{
    const double before = useCorrected ? sizes.dCorrectedPreSize : sizes.dPreSize;
    const double size = useCorrected ? sizes.dCorrectedCurSize : sizes.dCurSize;
    const uint64_t cur = item.start;
    const uint64_t end = item.start + item.sectors - 1;
    // For example, 1 MB before a primary with base 63 gives 2048 + 63 = 2111. If the item starts
    // at 2048, the distance of 63 is within kSnapSectors, so it snaps back to 2048.
    uint64_t first = PageMBToSectors(before) + BeforeBase(item);
    if (item.primary && first == 0)
        first = item.sectorsPerTrack;
    else if (!item.primary)
        first += item.hidden;
    if (Distance(cur, first) <= kSnapSectors)
        first = cur;

    const uint64_t wanted = PageMBToSectors(size);
    // A size within kSnapSectors of the current count keeps the partition's own count from the new
    // first sector.
    uint64_t last = Distance(item.sectors, wanted) <= kSnapSectors ? first + item.sectors - 1 : first + wanted - 1;
    if (Distance(last, end) <= kSnapSectors)
        last = end;
    // The end is clamped to the disk's last sector when the disk size is known.
    if (item.diskSectors != 0 && last > item.diskSectors - 1)
        last = item.diskSectors - 1;

    MOVE_RESIZE_OPERATION_PARAM op{};
    op.fileSystem = sizes.fileSystem;
    op.u32SectorsPerCluster = sizes.u32SectorsPerCluster;
    op.u64FirstSector = first;
    op.u64LastSector = last;
    return op;
}

bool IsNudge(const EditItemFacts& item, const MOVE_RESIZE_OPERATION_PARAM& op)
{
    // An edit is a nudge when the start is unchanged and the count is within kNudgeSectors of the
    // old one.
    const uint64_t count = op.u64LastSector - op.u64FirstSector + 1;
    return op.u64FirstSector == item.start && Distance(count, item.sectors) <= kNudgeSectors;
}

ShownSizes Shown(const EditItemFacts& item, uint64_t first, uint64_t last, double maximumMB)
{
    const uint64_t hidden = item.primary ? 0 : item.hidden;
    ShownSizes shown;
    // Hidden sectors are removed only for logical partitions, which is the reverse of what
    // Operation adds.
    shown.before = SectorsToMB(first - hidden - BeforeBase(item));
    shown.size = SectorsToMB(last - first + 1);
    shown.after = maximumMB - shown.before - shown.size;
    return shown;
}

void ApplyEdit(const MOVE_RESIZE_OPERATION_PARAM& op, const EditItemFacts& item, bool makeActive, bool makePrimary,
               uint64_t targetHidden, bool sectorBySector, bool locked, AddPartitionParam& p)
{
    const uint64_t cylinder = uint64_t(item.tracksPerCylinder) * item.sectorsPerTrack;
    const bool logical = !makeActive && !makePrimary;
    // The operation is the page's plan (MB noise already snapped back to the
    // partition's own sectors): whatever it moves, however little, is what the page
    // shows and what is made.
    if (op.u64FirstSector != item.start) {
        p.FirstSector = op.u64FirstSector;
        if (logical)
            p.FirstSector -= targetHidden;
    }
    if (op.u64LastSector != item.start + item.sectors - 1)
        p.LastSector = op.u64LastSector;
    // A logical partition left at sector 0 is moved to the first cylinder.
    if (logical && p.FirstSector == 0)
        p.FirstSector = cylinder;
    p.SectorsPerCluster = op.u32SectorsPerCluster;
    p.FileSystem = op.fileSystem;
    p.Primary = (makeActive || makePrimary) ? 1 : 0;

    auto fs = static_cast<enumFILE_SYSTEM_TYPE>(p.FileSystem);
    const bool fat = fs == FILE_SYSTEM_FAT16 || fs == FILE_SYSTEM_FAT32;
    const uint64_t size = p.LastSector - p.FirstSector + 1;
    // A FAT size the file system cannot hold switches to the fitting file system, using its
    // smallest cluster size.
    if (fat && !sectorBySector && !IfNewPartitionSizeSurrportFileSystem(size, fs)) {
        fs = GetFitFileSystem(fs, size, false);
        unsigned long minCluster = 0, maxCluster = 0;
        GetFatMinAndMaxClusterSize(static_cast<long long>(size), fs, minCluster, maxCluster);
        p.FileSystem = fs;
        p.SectorsPerCluster = minCluster;
    }
    const bool fatNow = p.FileSystem == FILE_SYSTEM_FAT16 || p.FileSystem == FILE_SYSTEM_FAT32;
    // A locked FAT volume is held to at most 64 sectors per cluster.
    if (locked && fatNow && p.SectorsPerCluster > kLockedFatCluster)
        p.SectorsPerCluster = kLockedFatCluster;
}

} // namespace EditPartitionArithmetic
