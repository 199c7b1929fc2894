#include <gtest/gtest.h>

#include "EditPartitionArithmetic.h"
#include "FatVolumeFit.h"
#include "MegaBytes.h"
#include "SourceVolumeFacts.h"
#include "VolumeBuilder.h"

namespace {

using namespace EditPartitionArithmetic;

TEST(EditPartitionArithmetic, SizeLabels)
{
    const _KS_VOLUME ntfs = MakeVolume({KS_FS_NTFS, KS_VOLFLAG_PRIMARY, 0, 63, 2048000, 1000, 8});
    SizeLabels l = Labels(ntfs, 2000, false, false, 0, 2048000, 0, 16065);
    EXPECT_EQ("Minimum partition size:7.84 MB", l.minimum) << "the NTFS floor";
    EXPECT_EQ("Maximum partition size:2000MB", l.maximum);
    l = Labels(ntfs, 600000, false, false, 0, 2048000, 0, 16065);
    EXPECT_EQ("Maximum partition size:512000MB", l.maximum) << "above 511,500 MB: 512,000 MB";
    l = Labels(ntfs, 2000, true, false, 0, 2048000, 0, 16065);
    EXPECT_EQ("Minimum partition size:1000.00 MB", l.minimum);
    EXPECT_EQ("Maximum partition size:1000.00 MB", l.maximum);

    const _KS_VOLUME lockedFat32 =
        MakeVolume({KS_FS_FAT32, KS_VOLFLAG_PRIMARY | KS_VOLFLAG_PART_BIT2, 0, 63, 900000000, 100000, 64});
    l = Labels(lockedFat32, 600000, false, true, 0, 900000000, 0, 16065);
    EXPECT_EQ("Maximum partition size:393216MB", l.maximum);
    l = Labels(lockedFat32, 600000, false, false, 0, 900000000, 0, 16065);
    EXPECT_EQ("Maximum partition size:512000MB", l.maximum) << "not active: no FAT32 limit";
}

// A FAT32 volume of 300,000 sectors and 2 KiB clusters holding 96,000 sectors of data:
// split into 512-byte clusters, its tables grow, so its used sectors alone (97,204) are
// too few for the copier. The page offers nothing below what the copier takes, and
// every size from there up.
TEST(EditPartitionArithmetic, TheSmallestFatSizeIsOneTheCopierTakes)
{
    _KS_VOLUME v = MakeVolume({KS_FS_FAT32, KS_VOLFLAG_PRIMARY, 0, 63, 300000, 0, 4});
    v.ReservedSectors = 32;
    v.NumberOfFats = 2;
    v.SectorsPerFat = 586;
    v.UsedSectors = 32 + 2 * 586 + 96000;
    const FatVolumeShape shape = FatVolumeShapeOf(v);
    EXPECT_FALSE(PlanFatVolumeLayout(shape, v.UsedSectors).fits);
    const uint64_t smallest = MinimumSectors(v, 16065);
    EXPECT_GT(smallest, v.UsedSectors);
    EXPECT_LT(smallest, v.UsedSectors + 1000);
    for (uint64_t n = smallest; n <= v.TotalSectors; n += 97)
        ASSERT_TRUE(PlanFatVolumeLayout(shape, n).fits) << n;
    // Little data: FAT32's smallest size decides.
    v.UsedSectors = 32 + 2 * 586 + 4000;
    EXPECT_EQ(MinimumSectors(v, 16065), 68544u);
}

// A FAT16 volume of 16 MiB and 2 KiB clusters (8,167 of them), smaller than the
// smallest FAT16 partition the layout rules make: the page's smallest size is its own,
// and whatever size it goes onto it is written as FAT16 (never FAT12), as FAT32 only
// above FAT16's largest partition or where a FAT32 partition is asked for.
TEST(EditPartitionArithmetic, ASmallFat16VolumeStaysFat16AtItsOwnSizeWhichThePageOffers)
{
    _KS_VOLUME v = MakeVolume({KS_FS_FAT16, KS_VOLFLAG_PRIMARY, 0, 2048, 32768, 0, 4});
    v.ReservedSectors = 4;
    v.NumberOfFats = 2;
    v.SectorsPerFat = 32;
    v.RootDirSectors = 32;
    v.UsedSectors = 4 + 2 * 32 + 32 + 400;
    EXPECT_EQ(MinimumSectors(v, 16065), 32768u);
    EXPECT_EQ("Minimum partition size:16.00 MB", Labels(v, 46, false, false, 0, 32768, 0, 16065).minimum);
    const struct {
        uint64_t sectors;
        enumFILE_SYSTEM_TYPE wanted, written;
    } cases[] = {
        {32768, FILE_SYSTEM_FAT12, FILE_SYSTEM_FAT16},   {32130, FILE_SYSTEM_FAT12, FILE_SYSTEM_FAT16},
        {48195, FILE_SYSTEM_FAT16, FILE_SYSTEM_FAT16},   {8386928, FILE_SYSTEM_FAT16, FILE_SYSTEM_FAT16},
        {8386929, FILE_SYSTEM_FAT16, FILE_SYSTEM_FAT32}, {10474380, FILE_SYSTEM_FAT32, FILE_SYSTEM_FAT32},
        {2000000, FILE_SYSTEM_FAT32, FILE_SYSTEM_FAT32},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.written, SourceVolumeFacts::RestoredKind(v, c.sectors, c.wanted, false)) << c.sectors;
    EXPECT_EQ(FILE_SYSTEM_FAT16, SourceVolumeFacts::RestoredKind(v, 10474380, FILE_SYSTEM_FAT32, true))
        << "copied sector by sector: as it stands";
}

EditItemFacts Item()
{
    EditItemFacts f;
    f.start = 2 * kCyl;
    f.sectors = 4 * kCyl;
    f.primary = true;
    f.diskSectors = 100 * kCyl;
    f.hasPrevious = true;
    f.previousFree = true;
    f.previousStart = kCyl;
    return f;
}

MOVERESIZE_MANAGER_PARAM Sizes(double before, double size)
{
    MOVERESIZE_MANAGER_PARAM p{};
    p.fileSystem = 3;
    p.u32SectorsPerCluster = 8;
    p.dPreSize = before;
    p.dCurSize = size;
    return p;
}

TEST(EditPartitionArithmetic, SizesBecomeSectors)
{
    const EditItemFacts item = Item();
    const double cylMB = kCyl / 2048.0;
    struct Case { double before, size; uint64_t first, last; const char* what; };
    const Case cases[] = {
        {cylMB, 4 * cylMB, 2 * kCyl, 6 * kCyl - 1, "unchanged"},
        {cylMB + 0.05, 4 * cylMB, 2 * kCyl, 6 * kCyl - 1, "a move of 102 sectors snaps back"},
        {cylMB, 4 * cylMB + 0.1, 2 * kCyl, 6 * kCyl - 1, "a size 204 sectors larger keeps the count"},
        {2 * cylMB, 6 * cylMB, 3 * kCyl, 9 * kCyl - 1, "moved and grown"},
        {cylMB, 200 * cylMB, 2 * kCyl, 100 * kCyl - 1, "cut at the disk's end"},
    };
    for (const Case& c : cases) {
        const MOVE_RESIZE_OPERATION_PARAM op = Operation(item, Sizes(c.before, c.size), false);
        EXPECT_EQ(c.first, uint64_t(op.u64FirstSector)) << c.what;
        EXPECT_EQ(c.last, uint64_t(op.u64LastSector)) << c.what;
    }
    MOVE_RESIZE_OPERATION_PARAM op = Operation(item, Sizes(cylMB, 4 * cylMB + 5), false);
    EXPECT_TRUE(IsNudge(item, op));
    op = Operation(item, Sizes(cylMB, 4 * cylMB + 10), false);
    EXPECT_FALSE(IsNudge(item, op));
}

// The three sizes shown for a planned partition give its sectors back, and fill the
// free space: what the page shows is what is made.
TEST(EditPartitionArithmetic, ShownSizesGiveThePlannedSectorsBack)
{
    EditItemFacts afterPartition = Item();
    afterPartition.previousFree = false;
    afterPartition.hidden = afterPartition.start; // a primary's hidden sectors count from 0
    EditItemFacts logical = Item();
    logical.primary = false;
    logical.hidden = 63;
    logical.start = 2 * kCyl + 63;
    const struct {
        const char* what;
        EditItemFacts item;
        uint64_t first, last;
    } cases[] = {
        {"after free space, moved and grown", Item(), 3 * kCyl, 9 * kCyl - 1},
        {"after free space, at its start", Item(), kCyl, 5 * kCyl - 1},
        {"after another partition, shrunk", afterPartition, 2 * kCyl, 3 * kCyl - 1},
        {"a logical one, moved", logical, 4 * kCyl + 63, 7 * kCyl - 1},
    };
    const double maximum = 50 * kCyl / 2048.0;
    for (const auto& c : cases) {
        const ShownSizes shown = Shown(c.item, c.first, c.last, maximum);
        EXPECT_DOUBLE_EQ(maximum, shown.before + shown.size + shown.after) << c.what;
        const MOVE_RESIZE_OPERATION_PARAM op = Operation(c.item, Sizes(shown.before, shown.size), false);
        EXPECT_EQ(c.first, uint64_t(op.u64FirstSector)) << c.what;
        EXPECT_EQ(c.last, uint64_t(op.u64LastSector)) << c.what;
    }
}

TEST(EditPartitionArithmetic, EditChangesTheParametersWhereItMovesThePartition)
{
    const EditItemFacts item = Item();
    AddPartitionParam p{};
    p.FileSystem = 3;
    p.FirstSector = 2 * kCyl;
    p.LastSector = 6 * kCyl - 1;
    MOVE_RESIZE_OPERATION_PARAM op{};
    op.fileSystem = 3;
    op.u32SectorsPerCluster = 8;
    op.u64FirstSector = 2 * kCyl;
    op.u64LastSector = 9 * kCyl - 1;
    ApplyEdit(op, item, false, true, 0, false, false, p);
    EXPECT_EQ(2 * kCyl, uint64_t(p.FirstSector)) << "the start was left where it is";
    EXPECT_EQ(9 * kCyl - 1, uint64_t(p.LastSector));
    EXPECT_EQ(1, p.Primary);
    // A change of less than a cylinder is a change: the page showed it (its sizes snap
    // noise of the MB arithmetic back before).
    op.u64FirstSector = 2 * kCyl + 16065 / 2;
    op.u64LastSector = 6 * kCyl + 100;
    ApplyEdit(op, item, false, true, 0, false, false, p);
    EXPECT_EQ(2 * kCyl + 16065 / 2, uint64_t(p.FirstSector));
    EXPECT_EQ(6 * kCyl + 100, uint64_t(p.LastSector));

    // A locked FAT32 layout keeps at most 64 sectors a cluster.
    AddPartitionParam fat{};
    fat.FileSystem = 2;
    fat.FirstSector = 2 * kCyl;
    fat.LastSector = 600 * kCyl - 1;
    op.fileSystem = 2;
    op.u32SectorsPerCluster = 128;
    op.u64FirstSector = 2 * kCyl;
    op.u64LastSector = 600 * kCyl - 1;
    ApplyEdit(op, item, true, false, 0, false, true, fat);
    EXPECT_EQ(64u, uint32_t(fat.SectorsPerCluster));
    // A FAT32 partition shrunk below its window becomes FAT16.
    op.u64LastSector = 2 * kCyl + 60000;
    op.u32SectorsPerCluster = 1;
    ApplyEdit(op, item, true, false, 0, false, false, fat);
    EXPECT_EQ(1u, uint32_t(fat.FileSystem));
}

} // namespace
