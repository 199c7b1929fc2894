// The summary texts of the restore summary page and of the progress page: pieces of
// text in order, some shown big and bold. Image paths and labels arrive already
// converted for display.
#pragma once

#include <string>
#include <vector>

struct SummaryPiece {
    std::string text;
    bool emphasis = false; // "big" and "bold"
};
using SummaryText = std::vector<SummaryPiece>;

struct RestoredPartitionLines {
    std::string disk;        // the disk as every page names it ("Disk 2")
    char driveLetter = ' ';
    std::string fileSystem;
    std::string label;
    std::string size;        // GetFileSizeString of the partition's bytes
    std::vector<std::string> notes; // what the restore changes on its own (the summary says it)
};

namespace RestoreSummaryTexts {

// The summary page, before the run.
// targetDisk: the disk as every page names it ("Disk 2").
SummaryText PlannedDisk(const std::string& imagePath, const std::string& targetDisk);
// A whole stored disk: the image's disk it comes from (as the volume list numbers it),
// the target disk, and the partitions the target will hold, in their order.
SummaryText PlannedWholeDisk(const std::string& imagePath, unsigned sourceDisk, const std::string& targetDisk,
                             const std::vector<RestoredPartitionLines>& partitions);
SummaryText PlannedPartition(const std::string& imagePath, const RestoredPartitionLines& p);
// The same onto an existing partition, which the summary names (label, file system
// and size) as the one overwritten.
SummaryText PlannedPartition(const std::string& imagePath, const RestoredPartitionLines& p,
                             const RestoredPartitionLines& overwritten);

// The progress page.
SummaryText RunningBootRecord(const std::string& imagePath, const std::string& disk);
SummaryText RunningPartition(const std::string& imagePath, const RestoredPartitionLines& p);
SummaryText RunningDisk(const std::string& imagePath, const std::string& disk);
SummaryText DiskEntryDetails(const RestoredPartitionLines& p);

} // namespace RestoreSummaryTexts
