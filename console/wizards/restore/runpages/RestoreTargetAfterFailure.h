// What the target disk holds when a run fails after the disk's new partition table was
// written: the user must learn from the result box that the new partitions are there,
// which of them hold their restored volume and which hold none, not only why the run
// stopped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WrittenTarget {
    bool tableWritten = false;             // the run was started over a newly written table
    std::string shownDisk;                 // the disk's number as the pages show it
    std::vector<uint64_t> partitionSectors; // the queued partitions, in queue order
};

// The lines added to the failure box, given the index of the queue item the run
// failed on (items after the partitions, such as the boot record, come last); empty
// when no table was written.
std::string TargetStateAfterFailure(const WrittenTarget& target, unsigned failedItem);
