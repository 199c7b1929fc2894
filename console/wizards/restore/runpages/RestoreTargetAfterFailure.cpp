/*
 * Writes the sentences that tell the user what the target disk holds after a failed run. When no
 * new table was written or no partition was queued, the result is empty. A single partition that
 * failed at once gets its own wording. Otherwise the partition count is followed by ranges,
 * counted from 1, of partitions that hold their volume, the one that failed, and the empty rest.
 * PartitionsFromTo names each range, and a last pass capitalizes a partition word that opens a
 * sentence.
 */
#include "RestoreTargetAfterFailure.h"

#include "RestoreDisplayTexts.h"

namespace {
// "partition 2" or "partitions 2 to 4", counted from 1.
std::string PartitionsFromTo(size_t first, size_t last)
{
    // Indexes are zero-based: first = last = 1 gives "partition 2".
    if (first == last)
        return "partition " + std::to_string(first + 1);
    return "partitions " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}
}

std::string TargetStateAfterFailure(const WrittenTarget& target, unsigned failedItem)
{
    const size_t count = target.partitionSectors.size();
    if (!target.tableWritten || count == 0)
        return std::string();
    const std::string disk = "Hard disk " + target.shownDisk;
    // Only a single partition that failed on item 0 gets this wording. A later failed item goes
    // through the general path.
    if (count == 1 && failedItem == 0)
        return disk + " now holds the new partition (" + RestoreDisplayTexts::SizeOfSectors(target.partitionSectors[0]) +
               ") in its partition table, but the partition holds no usable volume. Restore it again from a sound "
               "image, or delete the partition.";
    std::string text = disk + " now holds the new partition table with " + std::to_string(count) +
                       (count == 1 ? " partition" : " partitions") + ".";
    // A failed item at or past the count, such as the boot record, clamps to the count, meaning
    // every partition is done. With 2 partitions and item 2, the text says "partitions 1 to 2 hold
    // their restored volumes" and then names the boot record.
    const size_t failed = failedItem < count ? failedItem : count;
    if (failed > 0)
        text += " " + PartitionsFromTo(0, failed - 1) + (failed == 1 ? " holds its" : " hold their") +
                " restored volume" + (failed == 1 ? "." : "s.");
    if (failed < count) {
        text += " " + PartitionsFromTo(failed, failed) + " holds no usable volume.";
        // With 3 partitions failing at 0, partition 1 holds no volume; failed + 2 = 2 is not 3, so
        // the text says "partitions 2 to 3 are empty".
        if (failed + 1 < count)
            text += " " + PartitionsFromTo(failed + 1, count - 1) + (failed + 2 == count ? " is" : " are") +
                    " empty.";
        text += " Restore the disk again from a sound image.";
    } else {
        text += " The disk's boot record was not restored.";
    }
    // The sentence may begin with a partition's name.
    for (size_t at = text.find(". p"); at != std::string::npos; at = text.find(". p", at + 1))
        text[at + 2] = 'P';
    return text;
}
