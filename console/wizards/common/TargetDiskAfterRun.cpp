/*
 * Builds the sentences a failure or cancel box adds about the target disk once the disk's new
 * partition table was written. TargetStateAfterRun splits the queued partitions at the item the
 * run stopped in: those before it hold their volumes, the stopped one may hold none, and the rest
 * were never reached. It then appends the advice chosen by the helpers in the unnamed namespace.
 * FinishedBeforeCancelText is for a run that had ended whole, so it names every partition as
 * holding its volume.
 */
#include "TargetDiskAfterRun.h"

#include "RecoveryEnv.h"

namespace {
// "partition 2" or "partitions 2 to 4", counted from 1.
std::string PartitionsFromTo(size_t first, size_t last)
{
    if (first == last)
        return "partition " + std::to_string(first + 1);
    return "partitions " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

// What the user can do with the disk now.
std::string DiskAdvice(const WrittenTarget& target, RunStop how)
{
    if (target.clone)
        return "Clone the disk again to use it.";
    // A failed restore asks for a sound image, while a cancelled one only asks for a new run.
    return how == RunStop::Failed ? "Restore the disk again from a sound image." : "Restore the disk again to use it.";
}

std::string PartitionAdvice(const WrittenTarget& target, RunStop how)
{
    if (target.clone)
        return "Clone the disk again, or delete the partition.";
    return how == RunStop::Failed ? "Restore it again from a sound image, or delete the partition."
                                  : "Restore it again, or delete the partition.";
}
} // namespace

std::string TargetStateAfterRun(const WrittenTarget& target, unsigned stoppedItem, RunStop how,
                                bool stoppedItemComplete)
{
    const size_t count = target.partitionSectors.size();
    // When no table was written or no partition was queued, the result is empty and the disk needs
    // no words.
    if (!target.tableWritten || count == 0)
        return std::string();
    // The partitions before `whole` hold their volumes; the one the run stopped in, if
    // it was not complete, holds none; the ones after it were never reached.
    const bool pastPartitions = stoppedItem >= count;
    // Example with 3 partitions: stoppedItem 1, not complete, gives whole 1, partial and emptyFrom
    // 2, so partition 1 holds its volume, 2 holds none and 3 is empty. A stoppedItem of 3, the
    // item after them, gives whole 3, and none are empty.
    const size_t whole = pastPartitions ? count : stoppedItem + (stoppedItemComplete ? 1 : 0);
    const bool partial = !pastPartitions && !stoppedItemComplete;
    const size_t emptyFrom = whole + (partial ? 1 : 0);
    const std::string& disk = target.shownDisk;
    const char* const volume = target.clone ? " cloned volume" : " restored volume";
    // A lone partition left without a volume gets a single sentence with its size, counting 512
    // bytes per sector.
    if (count == 1 && partial)
        return disk + " now holds the new partition (" +
               GetFileSizeString(static_cast<long long>(target.partitionSectors[0] * 512)) +
               ") in its partition table, but the partition holds no usable volume. " + PartitionAdvice(target, how);
    std::string text = disk + " now holds the new partition table with " + std::to_string(count) +
                       (count == 1 ? " partition" : " partitions") + ".";
    if (whole > 0)
        text += " " + PartitionsFromTo(0, whole - 1) + (whole == 1 ? " holds its" : " hold their") + volume +
                (whole == 1 ? "." : "s.");
    if (partial)
        text += " " + PartitionsFromTo(whole, whole) + " holds no usable volume.";
    if (emptyFrom < count)
        text += " " + PartitionsFromTo(emptyFrom, count - 1) + (emptyFrom + 1 == count ? " is" : " are") + " empty.";
    // The advice to rerun appears only while some partition lacks its volume. With all of them
    // whole, the boot record is said to be unwritten when the run stopped past the partitions or
    // when a boot record was queued after them.
    if (whole < count)
        text += " " + DiskAdvice(target, how);
    else if (pastPartitions || target.bootRecordQueued)
        text += std::string(" The disk's boot record was not ") + (target.clone ? "copied." : "restored.");
    // The sentence may begin with a partition's name.
    for (size_t at = text.find(". p"); at != std::string::npos; at = text.find(". p", at + 1))
        text[at + 2] = 'P';
    // Before this return, each ". p" became ". P", so that sentences opening with a partition name
    // start with a capital.
    return text;
}

std::string FinishedBeforeCancelText(const WrittenTarget& target, const std::string& advice)
{
    std::string text = kRunFinishedBeforeCancelText;
    const size_t count = target.partitionSectors.size();
    // The run ended whole, so every queued partition holds its volume, and a queued boot record
    // was written.
    if (target.tableWritten && count > 0) {
        text += "\n\n" + target.shownDisk + " now holds the new partition table with " + std::to_string(count) +
                (count == 1 ? " partition, which holds its" : " partitions, each holding its") +
                (target.clone ? " cloned volume" : " restored volume");
        if (target.bootRecordQueued)
            text += std::string(", and the disk's boot record was ") + (target.clone ? "copied" : "restored");
        text += ".";
    }
    if (!advice.empty())
        text += "\n\n" + advice;
    return text;
}
