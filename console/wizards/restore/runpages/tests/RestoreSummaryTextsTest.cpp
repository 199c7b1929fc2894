/*
 * Checks the summary builders by joining their pieces: the whole text for layout, and only the
 * emphasized pieces to see which headings are big and bold. It covers the planned summaries, the
 * notes under their partition, and the progress-page texts.
 */
#include <gtest/gtest.h>

#include "RestoreSummaryTexts.h"

namespace {

// With emphasisOnly, plain pieces are dropped and each emphasized piece gets a "|" after it, so
// adjacent headings stay apart.
std::string Joined(const SummaryText& t, bool emphasisOnly = false)
{
    std::string s;
    for (const SummaryPiece& p : t)
        if (!emphasisOnly || p.emphasis)
            s += p.text + (emphasisOnly ? "|" : "");
    return s;
}

TEST(RestoreSummaryTexts, PlannedSummaries)
{
    // The leading line break comes from the heading.
    EXPECT_EQ("\n Summary\n     From file: /mnt/P1/a.rvd\n\n Restore MBR\n     Hard disk: Disk 1",
              Joined(RestoreSummaryTexts::PlannedDisk("/mnt/P1/a.rvd", "Disk 1")));
    RestoredPartitionLines p;
    // The disk text is printed as given, with no "Disk" added.
    p.disk = "1";
    p.driveLetter = '*';
    p.fileSystem = "NTFS";
    p.label = "DATA";
    p.size = "64.00 MB";
    const SummaryText t = RestoreSummaryTexts::PlannedPartition("/mnt/P1/a.rvd", p);
    EXPECT_EQ("\n Summary\n        From file:  /mnt/P1/a.rvd\n        Hard disk:  1\n\n Restore partition\n"
              "        Hard disk:  1\n     Drive letter:  *\n      File system:  NTFS\n     Volume label:  DATA\n"
              "             Size:  64.00 MB",
              Joined(t));
    // Only the two headings are emphasized.
    EXPECT_EQ(" Summary| Restore partition|", Joined(t, true));

    // fat starts empty except for its file system and size, so its line has no label; ntfs is a
    // copy of p.
    RestoredPartitionLines ntfs = p, fat;
    fat.fileSystem = "FAT32";
    fat.size = "34.00 MB";
    const SummaryText whole = RestoreSummaryTexts::PlannedWholeDisk("/mnt/P1/a.rvd", 1, "Disk 2", {ntfs, fat});
    // Source disk 1 shows as "Disk 1".
    EXPECT_EQ("\n Summary\n     From file: /mnt/P1/a.rvd\n     From disk: Disk 1\n\n Restore disk\n"
              "     Hard disk: Disk 2\n   Partition 1:  NTFS  DATA  64.00 MB\n   Partition 2:  FAT32  34.00 MB",
              Joined(whole));
    EXPECT_EQ(" Summary| Restore disk|", Joined(whole, true));
}

// What a restore changes on its own is said under the partition it changes, on both
// summaries.
TEST(RestoreSummaryTexts, WhatARestoreChangesOnItsOwnFollowsItsPartition)
{
    RestoredPartitionLines p;
    p.disk = "2";
    p.driveLetter = '*';
    p.fileSystem = "FAT32";
    p.size = "4.99 GB";
    p.notes = {"The file system will change from FAT16 to FAT32.",
               "A system on it will not start until its boot loader is installed again."};
    // Each note follows the size line on its own line, indented five spaces.
    const std::string partition = Joined(RestoreSummaryTexts::PlannedPartition("a", p));
    EXPECT_NE(std::string::npos,
              partition.find("4.99 GB\n     The file system will change from FAT16 to FAT32.\n     A system on it will "
                             "not start until its boot loader is installed again."))
        << partition;
    RestoredPartitionLines plain = p;
    plain.notes.clear();
    // plain has no notes, so partition 2's line follows partition 1's last note directly.
    const std::string whole = Joined(RestoreSummaryTexts::PlannedWholeDisk("a", 1, "Disk 2", {p, plain}));
    EXPECT_NE(std::string::npos,
              whole.find("Partition 1:  FAT32  4.99 GB\n     The file system will change from FAT16 to FAT32.\n"
                         "     A system on it will not start until its boot loader is installed again.\n"
                         "   Partition 2:  FAT32  4.99 GB"))
        << whole;
}

TEST(RestoreSummaryTexts, RunningSummaries)
{
    // The boot-record heading lacks the leading space the disk heading has.
    EXPECT_EQ(" Summary|Restoring MBR|", Joined(RestoreSummaryTexts::RunningBootRecord("a", "1"), true));
    EXPECT_EQ(" Summary| Restoring disk operation|", Joined(RestoreSummaryTexts::RunningDisk("a", "2"), true));
    RestoredPartitionLines p;
    p.disk = "2";
    p.driveLetter = '*';
    p.fileSystem = "FAT32";
    p.size = "1.00 GB";
    // The empty label still gets its line, and the block ends with a line of three spaces and a
    // line break.
    EXPECT_EQ("        Hard disk:  2\n     Drive letter:  *\n     Volume label:  \n      File system:  FAT32\n"
              "\t     Size:  1.00 GB\n   \n",
              Joined(RestoreSummaryTexts::DiskEntryDetails(p)));
}

} // namespace
