/*
 * Drives CMoveResizeManager against a fake disk and checks the output parameters it reports. Each
 * test adds partitions and free spaces to a FakeDisk in list order and calls InitManager on one
 * partition. It then asks for sizes of the space before (Pre), the partition (Cur) or the space
 * after (Next), and reads the result back through GetOutParam. Sizes are in megabytes of 2048
 * sectors, and the geometry makes 16065 sectors a cylinder. The later tests also check the creates
 * the fake disk records and the assertions that stop the program.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CMoveResizeManager.h"
#include "FakeDeviceTree.h"
#include "MegaBytes.h"

namespace {
// One cylinder, 255 heads times 63 sectors, in megabytes: about 7.84.
const double kCylinderMB = 16065 / 2048.0;

class RecordingDlg : public IMoveResizeDlg {
public:
    // Keeps each info the manager pushes so a test can see the dialog was updated; the other calls
    // do nothing.
    void UpdateDlg(const MOVERESIZ_DLG_INFO& info, bool, bool) override { shown.push_back(info); }
    void PromptNotEnoughSpace() override {}
    std::vector<MOVERESIZ_DLG_INFO> shown;
};

// A disk of 255 heads and 63 sectors a track with one partition, free space after
// it and, when asked, free space before it.
struct Layout {
    FakeDisk disk{4000000};
    FakePartition* item = nullptr;

    // Entries are added front to back: the optional free space ending at start, the partition,
    // then the free space after it. hidden is 63 only for a partition at sector 63. The type id is
    // 7 for NTFS and 6 otherwise, and FAT32 gets 32 reserved sectors, the others 1.
    Layout(enumFILE_SYSTEM_TYPE fs, unsigned long long start, unsigned long long count, int cluster,
           unsigned long long used, unsigned long long freeBefore = 0, unsigned long long freeAfter = 400000)
    {
        FakePartitionData data;
        if (freeBefore != 0) {
            data.start = start - freeBefore;
            data.count = freeBefore;
            disk.Add(data);
        }
        data.start = start;
        data.count = count;
        data.hidden = start == 63 ? 63 : 0;
        data.type = fs == FILE_SYSTEM_NTFS ? 7 : 6;
        data.fs = fs;
        data.cluster = cluster;
        data.used = used;
        data.reserved = fs == FILE_SYSTEM_FAT32 ? 32 : 1;
        data.active = true;
        item = disk.Add(data);
        FakePartitionData after;
        after.start = start + count;
        after.count = freeAfter;
        disk.Add(after);
    }
};

MOVERESIZE_MANAGER_PARAM Out(CMoveResizeManager& manager)
{
    // A fresh parameter block per call, so each read shows the manager's state at that moment.
    MOVERESIZE_MANAGER_PARAM param{};
    manager.GetOutParam(param);
    return param;
}

TEST(CMoveResizeManagerTest, FreeSpaceBeforeMovesWithItsLimits)
{
    // The free space before runs from sector 63 up to the partition, and the 307 sectors after are
    // just under 0.15 MB.
    Layout layout(FILE_SYSTEM_FAT16, 16065 * 10, 16065 * 20, 8, 20000, 16065 * 10 - 63, 307);  // 0.15 MB after
    CMoveResizeManager manager(true);
    manager.InitManager(layout.item);
    const double before = Out(manager).dPreSize;
    EXPECT_FALSE(manager.IfPrePartitionCanAdded(before + 0.1));  // growth of exactly 0.1 MB
    ASSERT_TRUE(manager.IfPrePartitionCanAdded(before + 0.2));   // only 0.15 MB exist
    // Asking 0.2 MB more before moves the partition right by all 307 free sectors after it, which
    // leaves none behind.
    EXPECT_NEAR(before + 307 / 2048.0, Out(manager).dPreSize, 1e-9);
    EXPECT_EQ(0.0, Out(manager).dNextSize);
    // Reducing the space before to nothing moves the partition to the front; a second request for
    // 0 changes nothing and is refused.
    ASSERT_TRUE(manager.IfPrePartitionCanReduced(0.0));
    EXPECT_EQ(0.0, Out(manager).dPreSize);
    EXPECT_FALSE(manager.IfPrePartitionCanReduced(0.0));
}

TEST(CMoveResizeManagerTest, FirstLogicalPartitionKeepsOneCylinderBefore)
{
    FakeDisk disk(4000000);
    // Free space inside the extended partition, in front of its first logical one.
    FakePartitionData gap;
    gap.start = 0; gap.count = 16065 * 5; gap.primary = false;
    disk.Add(gap);
    FakePartitionData logical;
    logical.start = 16065 * 5 + 63; logical.count = 16065 * 20 - 63; logical.hidden = 63; logical.primary = false;
    logical.type = 6; logical.fs = FILE_SYSTEM_FAT16; logical.cluster = 8; logical.used = 20000;
    FakePartition* item = disk.Add(logical);
    CMoveResizeManager manager(true);
    manager.InitManager(item);
    // The logical partition moves left only until one cylinder of free space remains before it.
    ASSERT_TRUE(manager.IfPrePartitionCanReduced(0.0));
    EXPECT_NEAR(kCylinderMB, Out(manager).dPreSize, 1e-9);
    EXPECT_FALSE(manager.IfPrePartitionCanReduced(0.0));
    // The disk lists no free space after the partition, and the move left used the space before,
    // so growing is refused.
    EXPECT_FALSE(manager.IfCurPartitionCanAdded(Out(manager).dCurSize + 100, true, true));
    // Growing into the space before also leaves that cylinder.
    CMoveResizeManager grow(true);
    grow.InitManager(item);
    // A fresh manager takes the growth from the five cylinders before, all but one, and still
    // answers true though 100 MB were asked.
    EXPECT_TRUE(grow.IfCurPartitionCanAdded(Out(grow).dCurSize + 100, true, true));
    EXPECT_NEAR(kCylinderMB, Out(grow).dPreSize, 1e-6);
}

// Free space across the extended partition's border is no room of the partition's:
// a logical partition at the extended partition's end does not grow into the free
// space after it, a primary partition after it not into the free space inside it.
TEST(CMoveResizeManagerTest, FreeSpaceOnTheOtherSideOfTheExtendedBorderIsNoRoom)
{
    for (const bool logical : {true, false}) {
        SCOPED_TRACE(logical ? "a logical before free space outside" : "a primary after free space inside");
        FakeDisk disk(4000000);
        FakePartitionData before; // free space in front, inside the extended partition
        before.start = 16065 * 10;
        before.count = 16065 * 2;
        before.primary = false;
        disk.Add(before);
        FakePartitionData data;
        data.start = 16065 * 12 + 63;
        data.count = 16065 * 20 - 63;
        data.hidden = 63;
        data.primary = !logical;
        data.type = 6;
        data.fs = FILE_SYSTEM_FAT16;
        data.cluster = 8;
        data.used = 20000;
        FakePartition* item = disk.Add(data);
        FakePartitionData after; // free space behind, outside it
        after.start = 16065 * 32;
        after.count = 16065 * 10;
        after.primary = true;
        disk.Add(after);
        CMoveResizeManager manager(true);
        manager.InitManager(item);
        // In the logical case only the space before counts, in the primary case only the space
        // after; the other side reads 0.
        EXPECT_EQ(logical ? 0.0 : SectorsToMB(16065 * 10), Out(manager).dNextSize);
        EXPECT_EQ(logical ? SectorsToMB(16065 * 2) : 0.0, Out(manager).dPreSize);
        EXPECT_FALSE(manager.IfCurPartitionCanAdded(Out(manager).dCurSize + 20, true, !logical))
            << "grown across the border";
    }
}

TEST(CMoveResizeManagerTest, FatVariantFollowsTheSize)
{
    {
        Layout layout(FILE_SYSTEM_FAT16, 63, 40960, 2, 2000);
        CMoveResizeManager manager(true);
        manager.InitManager(layout.item);
        // 16 MB is 32,768 sectors, below kFat16MinSectors (33,264), so the shrunk volume turns
        // FAT12; the 15.65 MB reported lies under kFat12MaxSectors (32,256 sectors, 15.75 MB).
        ASSERT_TRUE(manager.IfCurPartitionCanReduced(16.0, true, true));
        EXPECT_NEAR(15.65, Out(manager).dCurSize, 1e-9);
        EXPECT_EQ(FILE_SYSTEM_FAT12, static_cast<int>(Out(manager).fileSystem));
    }
    {
        Layout layout(FILE_SYSTEM_FAT12, 63, 20480, 4, 2000);
        CMoveResizeManager manager(true);
        manager.InitManager(layout.item);
        // Growing FAT12 past kFat12MaxSectors makes it FAT16, at a size above kFat16MinSectors
        // (about 16.24 MB).
        ASSERT_TRUE(manager.IfCurPartitionCanAdded(16.0, true, false));
        EXPECT_NEAR(16.3421875, Out(manager).dCurSize, 1e-9);
        EXPECT_EQ(FILE_SYSTEM_FAT16, static_cast<int>(Out(manager).fileSystem));
    }
    {
        Layout layout(FILE_SYSTEM_FAT32, 63, 204800, 1, 2000);
        CMoveResizeManager manager(true);
        manager.InitManager(layout.item);
        // 33 MB is 67,584 sectors, under kFat32MinSectors (68,544), so the shrink is refused and
        // the size stays 100 MB; 34 MB, 69,632 sectors, passes and stays FAT32.
        EXPECT_FALSE(manager.IfCurPartitionCanReduced(33.0, true, true));
        EXPECT_NEAR(100.0, Out(manager).dCurSize, 1e-9);
        EXPECT_TRUE(manager.IfCurPartitionCanReduced(34.0, true, true));
        EXPECT_EQ(FILE_SYSTEM_FAT32, static_cast<int>(Out(manager).fileSystem));
    }
}

// The FAT copier may need more room than the size rules know of (split clusters grow
// its tables): a smaller size asked for stops at the fewest sectors it was given.
TEST(CMoveResizeManagerTest, AFatPartitionShrinksNoFurtherThanItsCopierAllows)
{
    Layout layout(FILE_SYSTEM_FAT32, 63, 300000, 4, 40000);
    const double asked = 40.0; // 81,920 sectors
    CMoveResizeManager plain(true);
    plain.InitManager(layout.item);
    ASSERT_TRUE(plain.IfCurPartitionCanReduced(asked, true, true));
    EXPECT_LT(MBToSectors(Out(plain).dCurSize), 100000u);

    CMoveResizeManager floored(true);
    floored.InitManager(layout.item);
    // The floor stops the shrink at 100,000 sectors; the check allows 2 sectors above it for the
    // round trip through megabytes.
    floored.SetSmallestFatSectors(100000);
    ASSERT_TRUE(floored.IfCurPartitionCanReduced(asked, true, true));
    const uint64_t size = MBToSectors(Out(floored).dCurSize);
    EXPECT_GE(size, 100000u);
    EXPECT_LE(size, 100002u);
    EXPECT_FALSE(floored.IfCurPartitionCanReduced(asked, true, true)) << "already as small as it goes";
}

TEST(CMoveResizeManagerTest, ClusterFormulaAndDataMargins)
{
    // 65,519 clusters of 64 sectors is the top of FAT16's cluster window at that cluster size; 255
    // sectors more still give 64, and 256 more give 128.
    EXPECT_EQ(64ul, CMoveResizeManager::ClusterSizeFor(FILE_SYSTEM_FAT16, (65519.0 * 64 + 255) / 2048.0));
    EXPECT_EQ(128ul, CMoveResizeManager::ClusterSizeFor(FILE_SYSTEM_FAT16, (65519.0 * 64 + 256) / 2048.0));
    // The constructor flag picks the margin over the used data: 6% for false, 2% for true, on
    // 1,000,000 sectors.
    EXPECT_EQ(1060000ull, CMoveResizeManager(false).DataMargin(1000000));
    EXPECT_EQ(1020000ull, CMoveResizeManager(true).DataMargin(1000000));
}

TEST(CMoveResizeManagerTest, CorrectionKeepsTheStartWhenTheGrowthFitsAfter)
{
    Layout layout(FILE_SYSTEM_FAT16, 63, 102400, 4, 2000);
    CMoveResizeManager manager(true);
    manager.InitManager(layout.item);
    struct Case { bool oneSide, side; double before, after, wantBefore, wantAfter; bool fits; };
    const Case cases[] = {
        // size 50, needs 60: 10 MB from after, the start stays.
        {false, false, 10, 20, 10, 10, true},
        // after too small: the rest comes from before.
        {false, false, 10, 4, 4, 0, true},
        // only the space before may be used: after stays as it is.
        {true, true, 15, 20, 5, 20, true},
        {true, false, 10, 5, 10, 5, false},
    };
    // One manager serves all cases; a refused call leaves the current size at 50 and the free
    // sizes before and after as given.
    for (const Case& c : cases) {
        const bool fits = manager.CorrectPartitionSize(FILE_SYSTEM_FAT16, 4, 2000, c.before, 50, c.after, 60,
                                                       c.oneSide, c.side);
        EXPECT_EQ(c.fits, fits);
        const MOVERESIZE_MANAGER_PARAM out = Out(manager);
        EXPECT_NEAR(c.wantBefore, out.dCorrectedPreSize, 1e-9) << c.before << "/" << c.after;
        EXPECT_NEAR(c.wantAfter, out.dCorrectedNextSize, 1e-9) << c.before << "/" << c.after;
        EXPECT_NEAR(fits ? 60.0 : 50.0, out.dCorrectedCurSize, 1e-9);
    }
}

TEST(CMoveResizeManagerTest, SmallChangesAreDroppedOrKept)
{
    // An NTFS partition of 40 cylinders starting at sector 16065, with one free cylinder before
    // it.
    Layout layout(FILE_SYSTEM_NTFS, 16065, 16065 * 40, 8, 100000, 16065);
    CMoveResizeManager manager(true);
    manager.InitManager(layout.item);
    // Moved right by 100 sectors: nothing to write, the edit stays.
    ASSERT_TRUE(manager.IfPrePartitionCanAdded(Out(manager).dPreSize + 0.2));
    EXPECT_FALSE(manager.UpdateManagerItem());
    EXPECT_TRUE(layout.disk.created.empty());
    // Resized by less than 20480 sectors at the same start: dropped.
    CMoveResizeManager resize(true);
    resize.InitManager(layout.item);
    // 5 MB is 10,240 sectors, under 20,480, so the update writes nothing and the size reads 40
    // cylinders again.
    ASSERT_TRUE(resize.IfCurPartitionCanAdded(Out(resize).dCurSize + 5.0, true, false));
    EXPECT_FALSE(resize.UpdateManagerItem());
    EXPECT_NEAR(16065 * 40 / 2048.0, Out(resize).dCurSize, 1e-9);
    EXPECT_TRUE(layout.disk.created.empty());
}

TEST(CMoveResizeManagerTest, PureMoveLeftRoundsByDistance)
{
    struct Case { unsigned long long shift; unsigned long long wantFirst; };
    // The partition starts 1000 sectors into cylinder 10; moved left by S rounds down, by S + 1 up.
    const Case cases[] = {{63, 16065 * 10}, {64, 16065 * 11}};
    for (const Case& c : cases) {
        Layout layout(FILE_SYSTEM_FAT16, 16065 * 10 + 1000, 16065 * 20, 8, 20000, 16065 * 10 - 63);
        CMoveResizeManager manager(true);
        manager.InitManager(layout.item);
        unsigned long long first = 0, last = 0;
        const unsigned long long from = 16065 * 10 + 1000 - c.shift;
        // Shift 63 asks 937 sectors into cylinder 10 and rounds down to 160,650; shift 64 asks 936
        // into it and rounds up to 176,715.
        ASSERT_TRUE(manager.CorrectStartAndEndSector(layout.item, from, from + 16065 * 20 - 1, first, last));
        EXPECT_EQ(c.wantFirst, first) << c.shift;
    }
}

TEST(CMoveResizeManagerTest, WrittenExtentLiesOnCylindersAndKeepsAttributes)
{
    Layout layout(FILE_SYSTEM_FAT16, 63, 16065 * 20 - 63, 8, 20000);
    CMoveResizeManager manager(true);
    RecordingDlg dlg;
    manager.SetMoveResizeInterface(&dlg);
    manager.InitManager(layout.item);
    ASSERT_TRUE(manager.IfCurPartitionCanAdded(Out(manager).dCurSize + 60, true, false));
    manager.UpdateUi(true, true);
    ASSERT_FALSE(dlg.shown.empty());
    ASSERT_TRUE(manager.UpdateManagerItem());
    ASSERT_EQ(1u, layout.disk.created.size());
    const AddPartitionParam& record = layout.disk.created[0];
    // The written end falls on a cylinder boundary, and the name, primary and active flags and
    // used sectors carry over from the old partition.
    EXPECT_EQ(0ull, (record.LastSector + 1) % 16065);
    EXPECT_STREQ("LABEL", record.Name);
    EXPECT_EQ(1, record.Primary);
    FakePartition* created = static_cast<FakePartition*>(manager.GetCurrentItem());
    EXPECT_TRUE(created->d.active);
    EXPECT_EQ(20000ull, created->d.used);
}

TEST(CMoveResizeManagerTest, RefusedCreateBringsTheOldPartitionBack)
{
    Layout layout(FILE_SYSTEM_FAT16, 63, 16065 * 20 - 63, 8, 20000);
    CMoveResizeManager manager(true);
    manager.InitManager(layout.item);
    ASSERT_TRUE(manager.IfCurPartitionCanAdded(Out(manager).dCurSize + 60, true, false));
    // The fake disk refuses the next create. Two create requests are recorded, and the current
    // item ends with the old start, length, type and attributes.
    layout.disk.refuseCreates = 1;
    EXPECT_FALSE(manager.UpdateManagerItem());
    ASSERT_EQ(2u, layout.disk.created.size());
    FakePartition* restored = static_cast<FakePartition*>(manager.GetCurrentItem());
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(63ull, restored->d.start);
    EXPECT_EQ(16065ull * 20 - 63, restored->d.count);
    EXPECT_EQ(6u, restored->d.type);
    EXPECT_TRUE(restored->d.active);
    EXPECT_EQ(20000ull, restored->d.used);
}

TEST(CMoveResizeManagerTest, FinalLengthBelowTheDataIsRefusedInEitherMode)
{
    for (bool smallMargin : {false, true}) {
        // With 300,000 used sectors, 299,000 is below the data and refused in both modes. 316,000
        // passes in both, above the 2% margin (306,000) though under the 6% one (318,000).
        Layout layout(FILE_SYSTEM_NTFS, 63, 16065 * 20 - 63, 8, 300000);
        CMoveResizeManager manager(smallMargin);
        manager.InitManager(layout.item);
        unsigned long cluster = 0;
        unsigned long long used = 0;
        EXPECT_FALSE(manager.GetNewClusterAndUsedSectorWithPartitionSizeAndFileSystem(layout.item, 299000,
                                                                                       FILE_SYSTEM_NTFS, cluster, used))
            << smallMargin;
        EXPECT_TRUE(manager.GetNewClusterAndUsedSectorWithPartitionSizeAndFileSystem(layout.item, 316000,
                                                                                      FILE_SYSTEM_NTFS, cluster, used));
    }
}

TEST(CMoveResizeManagerDeathTest, MissingItemOrInterfaceStopsTheProgram)
{
    CMoveResizeManager manager(true);
    // Each death test matches the assertion's text: first a null item, then a partition without a
    // file system (hasFileSystem false).
    EXPECT_DEATH(manager.InitManager(nullptr), "__null != m_pCurPartitionItem.*MoveResizeManager");
    FakeDisk disk(100000);
    FakePartitionData raw;
    raw.start = 63; raw.count = 50000; raw.type = 0x83; raw.hasFileSystem = false;
    FakePartition* item = disk.Add(raw);
    EXPECT_DEATH(manager.InitManager(item), "__null != pFileSystemPartition");
}
}  // namespace
