/*
 * Decides from TargetPartitionFacts alone whether a partition row can take the image's first
 * volume. Judge tests in a fixed order: row kind, image location, bad range, disk kind, offline,
 * primary to logical, IsEnable, CompareSize, then the FAT region windows. It stops at the first
 * failure, sometimes with a reason for the log. Region, IsEnable and CompareSize all count the
 * free neighbours' sectors along with the partition's own.
 */
#include "CTargetPartitionRules.h"

#include <algorithm>

#include "EditPartitionArithmetic.h"
#include "MegaBytes.h"
#include "PartitionRules.h"
#include "vessmar/IDiskDeviceType.h"

namespace {

// The smallest region a restore target may have.
constexpr double kSmallestTargetMB = kFatRaisedSmallestMB;

// Only logReason is set here. Judge sets usable itself when it accepts a row.
TargetPartitionVerdict Refused(const char* reason = "")
{
    TargetPartitionVerdict v;
    v.logReason = reason;
    return v;
}

} // namespace

int64_t CTargetPartitionRules::Region(const TargetPartitionFacts& f)
{
    // The region is the record's sectors plus both free neighbours. For example, 10000 + 500 + 0
    // gives 10500.
    return static_cast<int64_t>(f.record.SectorCount + f.freeBefore + f.freeAfter);
}

bool CTargetPartitionRules::HoldsImage(const TargetPartitionFacts& f)
{
    // A partition holds the image when it is on the image's disk at the image partition's start
    // sector. An image on a disc mount never matches.
    return !f.imageOnDiscMount && f.imageOnPartition && f.imageDiskIndex == f.diskIndex &&
           f.imagePartitionStart == f.record.StartSector;
}

bool CTargetPartitionRules::IfCanCreateLogicalPartition(const TargetPartitionFacts& f)
{
    double size = SectorsToMB(f.itemSectors);
    const double cylinder = SectorsToMB(uint64_t(f.tracksPerCylinder) * f.sectorsPerTrack) + 0.1;
    // The first logical partition gives up one cylinder plus 0.1 MB before the size is compared
    // with the smallest target.
    if (f.firstAndLogical)
        size -= cylinder;
    return size >= kSmallestTargetMB;
}

bool CTargetPartitionRules::IsEnable(const TargetPartitionFacts& f)
{
    if (SectorsToMB(f.itemSectors + f.freeBefore + f.freeAfter) < kSmallestTargetMB)
        return false;
    // Without bit 0x1, the row passes only if a logical partition fits. For example, flags 0x2
    // depend on IfCanCreateLogicalPartition, and flags 0 always fail.
    if ((f.checkFlags & 0x1) == 0 && !IfCanCreateLogicalPartition(f))
        return false;
    return (f.checkFlags & 0x3) != 0;
}

bool CTargetPartitionRules::TooSmall(const TargetPartitionFacts& f)
{
    if (!f.itemFound)
        return false;
    // A row with no matching item is never reported too small.
    return SectorsToMB(f.itemSectors + f.freeBefore + f.freeAfter) < kSmallestTargetMB || !CompareSize(f);
}

bool CTargetPartitionRules::CompareSize(const TargetPartitionFacts& f)
{
    const _KS_VOLUME& v = f.volume;
    int64_t need = static_cast<int64_t>(v.UsedSectors);
    // Whole sectors are needed, not only the used ones, when the volume has the no-reader flag or
    // an other file system.
    if ((v.Flags & KS_VOLFLAG_NO_FS_READER) != 0 || v.FileSystem == KS_FS_OTHER)
        need = static_cast<int64_t>(v.TotalSectors);
    const int64_t start = static_cast<int64_t>(f.itemStart);
    const int64_t track = f.sectorsPerTrack;
    // A logical partition, and a primary one that starts right after the first track,
    // count the track in front of them.
    const bool ownStart = f.itemType == 0 || (f.itemPrimary && start != track);
    const int64_t usableStart = ownStart ? start : start - track;
    // For example, a primary at 63 with 10000 sectors and no free space gives (63 + 10000 - 1) - 0
    // + 1 = 10063.
    const int64_t available = (start + static_cast<int64_t>(f.itemSectors) - 1) - usableStart + 1 +
                              static_cast<int64_t>(f.freeBefore) + static_cast<int64_t>(f.freeAfter);
    const enumFILE_SYSTEM_TYPE fs = GetFileSysTypeFromVoltype(v.FileSystem);
    if (fs == FILE_SYSTEM_FAT32) {
        enumFILE_SYSTEM_TYPE fat32 = FILE_SYSTEM_FAT32;
        if (available < 0 || !IfNewPartitionSizeSurrportFileSystem(static_cast<uint64_t>(available), fat32))
            return false;
    }
    const int64_t total = static_cast<int64_t>(v.TotalSectors);
    // An image under the CD path must get at least the volume's whole size.
    if (f.imageOnCdromPath)
        return available >= total;
    if (fs == FILE_SYSTEM_FAT16 || fs == FILE_SYSTEM_FAT32 || fs == FILE_SYSTEM_NTFS) {
        if (f.sectorBySector)
            return available >= total;
        // Never an NTFS space the edit page would have to plan below its own minimum:
        // the volume at its own size, or at the fewest sectors the page offers it. (A
        // FAT space is held to its variant's windows in Judge.)
        const int64_t least =
            fs != FILE_SYSTEM_NTFS ? 0
                                   : static_cast<int64_t>(std::min<uint64_t>(
                                         v.TotalSectors, EditPartitionArithmetic::MinimumSectors(v, kNtfsMinSectors)));
        // FAT and NTFS copies need 2% over the used sectors. For example, 50000 used sectors need
        // 51000 available.
        return available >= need + need / 50 && available >= least;
    }
    return available >= need;
}

TargetPartitionVerdict CTargetPartitionRules::Judge(const TargetPartitionFacts& f)
{
    if (f.diskRow || !f.itemFound)
        return Refused();
    if (HoldsImage(f))
        return Refused();
    if (f.badRange)
        return Refused("the partitions are crossed");
    if (f.disk.Dynamic != 0 || f.disk.DiskType == DISK_TYPE_GPT)
        return Refused("the disk is dynamic or GPT!");
    if (f.offline)
        return Refused();
    const int64_t cylinder = int64_t(f.tracksPerCylinder) * f.sectorsPerTrack;
    const _KS_VOLUME& v = f.volume;
    // For sector-by-sector copies: a primary volume that started after the first cylinder is
    // refused when the target is not a primary starting at or after a cylinder and the volume plus
    // one track reaches the region.
    if (f.sectorBySector && (v.Flags & KS_VOLFLAG_PRIMARY) != 0 && static_cast<int64_t>(v.PartitionStart) > cylinder &&
        (f.record.Primary != 1 || static_cast<int64_t>(f.record.StartSector) < cylinder) &&
        static_cast<int64_t>(v.TotalSectors) + f.sectorsPerTrack >= Region(f))
        return Refused("primary to logic!");
    if (!IsEnable(f))
        return Refused();
    if (!CompareSize(f))
        return Refused("Is too small!");
    const int64_t region = Region(f);
    // The windows use the region, not the available count. For example, a FAT32 volume with region
    // 40000 is refused with no reason, and with region 30000 it is refused with its log reason.
    if (v.FileSystem == KS_FS_FAT32) {
        if (region <= 32255)
            return Refused("fat32 can not to fat16");
        if (region <= 68543)
            return Refused();
    } else if (v.FileSystem == KS_FS_FAT16 && region <= 33263) {
        return Refused("fat16 can not to fat12!");
    }
    TargetPartitionVerdict ok;
    ok.usable = true;
    return ok;
}
