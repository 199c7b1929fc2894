// What the target disk holds when a restore or a clone stops after the disk's new
// partition table was written, whether it failed or the user cancelled it: the user
// must learn from the box that the new partitions are there, which of them hold their
// volume and which hold none, not only why the run stopped. The restore's and the
// clone's progress pages both say it with these words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WrittenTarget {
    bool tableWritten = false;             // the run was started over a newly written table
    std::string shownDisk;                 // the disk as every page names it ("Disk 2")
    std::vector<uint64_t> partitionSectors; // the queued partitions, in queue order
    bool clone = false;                    // volumes copied from a disk, not restored from an image
    bool bootRecordQueued = false;         // the boot record is the item after the partitions
};

enum class RunStop { Failed, Cancelled };

// The first words of the box after the user cancelled a run.
constexpr const char* kRunCancelledText = "The operation was cancelled.";

// The first words of the box when the user's cancel reached a run that had already
// ended whole: the run was not stopped, and nothing it wrote was undone.
constexpr const char* kRunFinishedBeforeCancelText =
    "The operation had finished before the cancel could stop it: nothing was undone.";

// The box's text after such a cancel: the words above, what the disk now holds (when
// the run wrote its table) and the advice the run's success box gives (may be empty).
std::string FinishedBeforeCancelText(const WrittenTarget& target, const std::string& advice);

// The lines that say what the disk holds, given the index of the queue item the run
// stopped at (items after the partitions, such as the boot record, come last) and
// whether that item was complete when the run stopped (a cancel seen after it ended);
// empty when no table was written.
std::string TargetStateAfterRun(const WrittenTarget& target, unsigned stoppedItem, RunStop how,
                                 bool stoppedItemComplete = false);
