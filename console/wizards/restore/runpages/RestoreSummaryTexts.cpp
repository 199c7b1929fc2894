/*
 * Builds the texts of the restore wizard's summary and progress pages as ordered lists of pieces,
 * each marked plain or emphasized. Every builder except DiskEntryDetails starts with the "
 * Summary" heading from Head, then appends label and value pieces. Line breaks are pieces of their
 * own, not endings of other pieces. Partition texts read the disk, drive letter, file system,
 * label and size from a RestoredPartitionLines, and the planned ones put its notes below. The
 * overwrite form of PlannedPartition extends the plain form's result, and nothing is kept between
 * calls.
 */
#include "RestoreSummaryTexts.h"

#include "RecoveryEnv.h"

namespace {

// Appends one piece. Emphasis defaults to false, so most calls yield plain text; SummaryTextView
// shows emphasized pieces with its "big" and "bold" tags.
void Add(SummaryText& t, const std::string& text, bool emphasis = false)
{
    t.push_back({text, emphasis});
}

// Opens with a line break, so the heading starts on a fresh line. It ends with another line break,
// so the first label line sits below the heading.
void Head(SummaryText& t)
{
    Add(t, "\n");
    Add(t, " Summary", true);
    Add(t, "\n");
}

// What the restore changes on its own, under the partition it changes.
void AddNotes(SummaryText& t, const RestoredPartitionLines& p)
{
    // Each note is preceded by its own line break and indented five spaces, so no break trails the
    // last note. With no notes nothing is added and the size line ends the block.
    for (const std::string& note : p.notes) {
        Add(t, "\n");
        Add(t, "     " + note);
    }
}

} // namespace

namespace RestoreSummaryTexts {

// Boot-record plan: only the image path and the target disk under "Restore MBR", with no partition
// lines.
SummaryText PlannedDisk(const std::string& imagePath, const std::string& targetDisk)
{
    SummaryText t;
    Head(t);
    Add(t, "     From file: " + imagePath);
    Add(t, "\n\n");
    Add(t, " Restore MBR", true);
    Add(t, "\n");
    Add(t, "     Hard disk: " + targetDisk);
    return t;
}

SummaryText PlannedWholeDisk(const std::string& imagePath, unsigned sourceDisk, const std::string& targetDisk,
                             const std::vector<RestoredPartitionLines>& partitions)
{
    SummaryText t;
    Head(t);
    Add(t, "     From file: " + imagePath);
    Add(t, "\n");
    // sourceDisk counts from 1, as the volume list numbers disks, and DiskName is given it less
    // one; the tests pass 1 and expect "Disk 1".
    Add(t, "     From disk: " + DiskName(sourceDisk - 1ull));
    Add(t, "\n\n");
    Add(t, " Restore disk", true);
    Add(t, "\n");
    Add(t, "     Hard disk: " + targetDisk);
    // Partitions are numbered from 1 in vector order, each on its own line and followed by its
    // notes.
    for (size_t i = 0; i < partitions.size(); ++i) {
        const RestoredPartitionLines& p = partitions[i];
        Add(t, "\n");
        // An empty label drops together with its two-space separator, e.g. "Partition 2:  FAT32
        // 34.00 MB".
        Add(t, "   Partition " + std::to_string(i + 1) + ":  " + p.fileSystem + (p.label.empty() ? "" : "  " + p.label) +
                   "  " + p.size);
        AddNotes(t, p);
    }
    return t;
}

// The disk line appears twice, under the source and under "Restore partition". The label line is
// written even when the label is empty.
SummaryText PlannedPartition(const std::string& imagePath, const RestoredPartitionLines& p)
{
    SummaryText t;
    Head(t);
    Add(t, "        From file:  " + imagePath);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + p.disk);
    Add(t, "\n\n");
    Add(t, " Restore partition", true);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + p.disk);
    Add(t, "\n");
    // The std::string wrapper is needed: adding a char to a bare string literal would offset the
    // pointer instead of appending the letter.
    Add(t, std::string("     Drive letter:  ") + p.driveLetter);
    Add(t, "\n");
    Add(t, "      File system:  " + p.fileSystem);
    Add(t, "\n");
    Add(t, "     Volume label:  " + p.label);
    Add(t, "\n");
    Add(t, "             Size:  " + p.size);
    // Notes go after the size line, so the overwrite overload's block follows them.
    AddNotes(t, p);
    return t;
}

SummaryText PlannedPartition(const std::string& imagePath, const RestoredPartitionLines& p,
                             const RestoredPartitionLines& overwritten)
{
    // Reusing the plain summary keeps both forms identical up to the notes. The overwritten block
    // then lists the label before the file system, unlike the restore block, and ends with the
    // loss warning.
    SummaryText t = PlannedPartition(imagePath, p);
    Add(t, "\n\n");
    Add(t, " Partition overwritten", true);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + overwritten.disk);
    Add(t, "\n");
    Add(t, "     Volume label:  " + overwritten.label);
    Add(t, "\n");
    Add(t, "      File system:  " + overwritten.fileSystem);
    Add(t, "\n");
    Add(t, "             Size:  " + overwritten.size);
    Add(t, "\n");
    Add(t, "     Everything it holds will be lost.");
    return t;
}

// Progress-page text for a boot-record run. Its heading has no leading space, as the
// RunningSummaries test expects.
SummaryText RunningBootRecord(const std::string& imagePath, const std::string& disk)
{
    SummaryText t;
    Head(t);
    Add(t, "     From file:\t\t\t\t\t\t" + imagePath);
    Add(t, "\n");
    Add(t, "Restoring MBR", true);
    Add(t, "\n");
    Add(t, "     Hard disk:                       " + disk);
    return t;
}

// Same fields as PlannedPartition, but the source is labelled "Image file" and no notes are added.
SummaryText RunningPartition(const std::string& imagePath, const RestoredPartitionLines& p)
{
    SummaryText t;
    Head(t);
    Add(t, "       Image file:  " + imagePath);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + p.disk);
    Add(t, "\n\n");
    Add(t, " Restoring partition", true);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + p.disk);
    Add(t, "\n");
    Add(t, std::string("     Drive letter:  ") + p.driveLetter);
    Add(t, "\n");
    Add(t, "      File system:  " + p.fileSystem);
    Add(t, "\n");
    Add(t, "     Volume label:  " + p.label);
    Add(t, "\n");
    Add(t, "             Size:  " + p.size);
    return t;
}

// Ends with a line break after the heading, so pieces appended next start on their own line.
SummaryText RunningDisk(const std::string& imagePath, const std::string& disk)
{
    SummaryText t;
    Head(t);
    Add(t, "       Image file:  " + imagePath);
    Add(t, "\n");
    Add(t, "        Hard disk:  " + disk);
    Add(t, "\n\n");
    Add(t, " Restoring disk operation", true);
    Add(t, "\n");
    return t;
}

// No heading. The block ends with a line of three spaces and a line break, so blocks appended one
// after another stay apart.
SummaryText DiskEntryDetails(const RestoredPartitionLines& p)
{
    SummaryText t;
    Add(t, "        Hard disk:  " + p.disk);
    Add(t, "\n");
    Add(t, std::string("     Drive letter:  ") + p.driveLetter);
    Add(t, "\n");
    Add(t, "     Volume label:  " + p.label);
    Add(t, "\n");
    Add(t, "      File system:  " + p.fileSystem);
    Add(t, "\n");
    Add(t, "\t     Size:  " + p.size);
    Add(t, "\n");
    Add(t, "   ");
    Add(t, "\n");
    return t;
}

} // namespace RestoreSummaryTexts
