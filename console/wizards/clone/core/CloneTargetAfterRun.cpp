#include "CloneTargetAfterRun.h"

#include <cstdint>

#include "RecoveryEnv.h"

WrittenTarget CloneWrittenTarget(int targetDisk, const std::vector<_RESTORE_INFO>& plannedItems)
{
    WrittenTarget target;
    target.tableWritten = true;
    target.clone = true;
    target.bootRecordQueued = true; // the boot track is queued last
    target.shownDisk = DiskName(static_cast<unsigned long long>(targetDisk));
    for (const _RESTORE_INFO& item : plannedItems) {
        // Read out of the packed record before it is handed on by reference.
        const uint64_t sectors = item.SectorCount;
        target.partitionSectors.push_back(sectors);
    }
    return target;
}

std::string CloneTargetState(const WrittenTarget& target, const _KS_PROGRESS_INFO& last, RunStop how)
{
    // The engine marks an item that ended before it saw a cancel as complete (100 %).
    const bool complete = how == RunStop::Cancelled && last.ItemPercent >= 100;
    return TargetStateAfterRun(target, last.CurrentItem, how, complete);
}
