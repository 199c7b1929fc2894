// What the clone's destination holds when the run stops before its end, failed or
// cancelled: the partitions of the new table written for the clone, those copied
// before the stop holding their volumes, in the words the restore uses too.
#pragma once

#include <string>
#include <vector>

#include "KSProgressInfo.h"
#include "RestoreInfo.h"
#include "TargetDiskAfterRun.h"

// targetDisk: 0-based, as the task record keeps it; plannedItems: the copy items the
// engine was given for the partitions, in queue order (the boot track comes after).
WrittenTarget CloneWrittenTarget(int targetDisk, const std::vector<_RESTORE_INFO>& plannedItems);

// The box's lines after the run stopped, from its last progress record.
std::string CloneTargetState(const WrittenTarget& target, const _KS_PROGRESS_INFO& last, RunStop how);
