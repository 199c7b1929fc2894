// What a queued restore or clone item holds of its disks until the end of the run
// (DiskRangeHold.h): the partition it writes, or for a boot record or whole disk the
// table and boot track, and, shared, the partition the set it reads lies on; a clone
// item also the target's table and boot track (the run's first item blanks the boot
// code) and, shared, the source range it reads. An item whose caller writes the
// disk's partition table before the run (TableWritten) holds the table's sectors as
// well: the boot track and the extended boot records.
#pragma once

#include "DiskRangeHold.h"
#include "KSRestoreRecords.h"
#include "RestoreServices.h"

// 0, or the code the queueing call returns: kind 0x25C when another run holds a
// conflicting range, kind 0x257 when the target disk cannot be written.
// Nothing is held without disks to hold them on.
// setPath: the set's file the item reads.
unsigned long HoldRestoreItem(IRestoreDisks* disks, CDiskRangeHold& holds, const _KS_RESTORE_TARGET& target,
                              const wchar_t* setPath);
unsigned long HoldCloneItem(IRestoreDisks* disks, CDiskRangeHold& holds, const _KS_RESTORE_TARGET& source,
                            const _KS_RESTORE_TARGET& target);
