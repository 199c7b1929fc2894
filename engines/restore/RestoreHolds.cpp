#include "RestoreHolds.h"

#include <algorithm>

#include "CLogWriter.h"
#include "KSResult.h"
#include "RestoreKinds.h"

using namespace restore_kinds;

namespace {

// A partition, or with no sector count the table and boot track.
DiskRange WrittenRange(const _KS_RESTORE_TARGET& target)
{
    if (target.SectorCount == 0)
        return BootTrackOf(target.DiskNumber);
    return DiskRange{target.DiskNumber, target.FirstSector, target.SectorCount};
}

// What a run whose caller writes the disk's partition table holds of it besides its
// partition: the boot track, the extended boot record of every logical partition on
// the disk now (the table is written whole, the chain with it) and, for a logical
// target, the stretch in front of it where its own record goes: a track at most, never
// reaching into a partition that ends before it.
std::vector<DiskRange> TableRanges(IRestoreDisks* disks, const _KS_RESTORE_TARGET& target)
{
    const unsigned disk = target.DiskNumber;
    std::vector<DiskRange> ranges{BootTrackOf(disk)};
    std::vector<RestorePartition> partitions;
    disks->ListPartitions(disk, partitions);
    uint64_t endBefore = 0;
    for (const RestorePartition& p : partitions) {
        if (p.hidden < p.start)
            ranges.push_back(DiskRange{disk, p.start - p.hidden, 1});
        if (p.start + p.sectors <= target.FirstSector)
            endBefore = std::max(endBefore, p.start + p.sectors);
    }
    const bool logical = target.PatchHiddenSectors == 0;
    if (logical && target.SectorCount != 0) {
        const uint64_t track = BootTrackOf(disk).sectors;
        const uint64_t from = std::max(target.FirstSector > track ? target.FirstSector - track : 0, endBefore);
        if (from < target.FirstSector)
            ranges.push_back(DiskRange{disk, from, target.FirstSector - from});
    }
    return ranges;
}

std::vector<DiskRange> WithTable(IRestoreDisks* disks, std::vector<DiskRange> writes, const _KS_RESTORE_TARGET& target)
{
    if (target.TableWritten != 0) {
        const std::vector<DiskRange> table = TableRanges(disks, target);
        writes.insert(writes.end(), table.begin(), table.end());
    }
    return writes;
}

unsigned long Answer(DiskHoldResult held, unsigned disk)
{
    switch (held) {
    case DiskHoldResult::kInUse:
        CLogWriter::Log("The disk %u is in use by another run.", disk);
        return KS_RESULT(KS_MODULE_RESTORE, kDiskInUse);
    case DiskHoldResult::kWriteProtected:
        CLogWriter::Log("The disk %u cannot be written.", disk);
        return KS_RESULT(KS_MODULE_RESTORE, kWriteProtected);
    default:
        // A disk that does not open is left to the run, which reports its own failure.
        return 0;
    }
}

} // namespace

unsigned long HoldRestoreItem(IRestoreDisks* disks, CDiskRangeHold& holds, const _KS_RESTORE_TARGET& target,
                              const wchar_t* setPath)
{
    if (disks == nullptr)
        return 0;
    // The set's partition, while the run reads it, is written by no other run. A
    // target over it in this same item is no conflict of holds (the object writes
    // the range already): the run itself refuses it, saying the image lies there.
    std::vector<DiskRange> reads;
    if (setPath != nullptr && setPath[0] != L'\0') {
        const RestoreFilePlace place = disks->PlaceOfFile(setPath);
        if (place.onDisk && place.sectors != 0)
            reads.push_back(DiskRange{place.disk, place.start, place.sectors});
    }
    return Answer(disks->Hold(holds, WithTable(disks, {WrittenRange(target)}, target), reads), target.DiskNumber);
}

unsigned long HoldCloneItem(IRestoreDisks* disks, CDiskRangeHold& holds, const _KS_RESTORE_TARGET& source,
                            const _KS_RESTORE_TARGET& target)
{
    if (disks == nullptr)
        return 0;
    const bool bootTrack = source.FirstSector == 0 && target.FirstSector == 0;
    const DiskRange read = bootTrack ? BootTrackOf(source.DiskNumber)
                                     : DiskRange{source.DiskNumber, source.FirstSector, source.SectorCount};
    std::vector<DiskRange> writes{BootTrackOf(target.DiskNumber)};
    if (!bootTrack)
        writes.push_back(WrittenRange(target));
    return Answer(disks->Hold(holds, WithTable(disks, writes, target), {read}), target.DiskNumber);
}
