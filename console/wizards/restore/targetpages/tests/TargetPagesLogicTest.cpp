/*
 * Unit tests for the target disk and target partition page logic, run without widgets. A
 * CRecordingWizard records what the pages enable, how they label Next and whether they advance. A
 * DiskTasque over a FakeDisk answers disk and partition queries, and Asked stands in for the
 * message box. DiskWalk and PartitionWalk build a fresh fixture for each test. Each test adjusts
 * disk facts or partition records, calls InitPage, RowChanged or OnNextClicked, then checks the
 * wizard's info record.
 */
#include <gtest/gtest.h>

#include <string>

#include "CRecordingWizard.h"
#include "CTargetDiskPageLogic.h"
#include "CTargetPartitionPageLogic.h"
#include "DiskTasque.h"
#include "RestorePagePosition.h"
#include "SourceVolumeFacts.h"
#include "VolumeBuilder.h"
#include "vessmar/IDiskDeviceType.h"

namespace {

// Stands in for the page's message box: it keeps every text shown and returns the preset answer,
// where 0 is Yes and 1 is No, as RiskyTargetsAskFirst uses them.
struct Asked {
    std::vector<std::string> texts;
    int answer = 0;
    PageMessage Box()
    {
        // The lambda captures this, so the Asked must outlive the page holding the box. In both
        // walks asked is declared before page, so it is built first and destroyed last.
        return [this](const char*, int, int, const char* text) {
            texts.push_back(text);
            return answer;
        };
    }
};

// The target disk page with the disks it reads given by the test.
class DiskPage : public CTargetDiskPageLogic {
public:
    // The disk facts come from the disks vector, not from the tasque. at() throws
    // std::out_of_range if the page reads an index past the vector, for example when diskCount is
    // raised without pushing another entry.
    DiskPage(IWizard* w, PageMessage m) : CTargetDiskPageLogic(w, std::move(m)) {}
    std::vector<TargetDiskFacts> disks;

protected:
    TargetDiskFacts ReadDisk(int index) override { return disks.at(static_cast<size_t>(index)); }
};

// The set is an 8-cylinder NTFS volume followed by a 10-cylinder FAT32 one. Disk 0 has 40
// cylinders and holds that layout; disk 1 has 5 and cannot.
struct DiskWalk {
    CRecordingWizard wizard;
    FakeDisk disk{40 * kCyl};
    DiskTasque tasque{disk};
    Asked asked;
    // Declared after wizard and asked, because members are built in declaration order and the page
    // takes both.
    DiskPage page{&wizard, asked.Box()};
    // NTFS leaves its alternate boot sector out of its count.
    _KS_VOLUME ntfs = MakeVolume({KS_FS_NTFS, KS_VOLFLAG_PRIMARY, 0, 63, 8 * kCyl - 64, 30000, 8});
    _KS_VOLUME fat = MakeVolume({KS_FS_FAT32, 0, 8 * kCyl, 63, 10 * kCyl - 63, 90000, 8});

    DiskWalk()
    {
        wizard.info.pTasque = &tasque;
        wizard.info.bDiskRestore = 1;
        wizard.info.nLastPage = RESTORE_PAGE_IMAGE_PARTITION;
        // The trailing nullptr ends the volume list; SetVolumes({nullptr}) later in the file
        // leaves no volumes.
        wizard.info.SetVolumes({&ntfs, &fat, nullptr});
        tasque.diskCount = 2;
        for (uint64_t sectors : {40 * kCyl, 5 * kCyl}) {
            TargetDiskFacts f;
            f.record.TotalSectors = sectors;
            f.record.DiskType = DISK_TYPE_BASIC;
            page.disks.push_back(f);
        }
    }
};

// Coming from the drive letter page, InitPage records itself as the last page and calls OnNext
// once without waiting for the user.
TEST(TargetDiskPageLogic, PartitionRestorePassesThePageBy)
{
    DiskWalk walk;
    walk.wizard.info.nLastPage = RESTORE_PAGE_DRIVE_LETTER;
    walk.page.InitPage();
    EXPECT_EQ(uint32_t(RESTORE_PAGE_TARGET_DISK), walk.wizard.info.nLastPage);
    EXPECT_EQ(1u, walk.wizard.Count("OnNext"));
}

// Disk 0 is refused while it is GPT, and disk 1 because 5 cylinders cannot hold 18. Once disk 0 is
// basic, choosing it enables Next, and bTargetDiskEmpty stays 0 because it has a used partition.
TEST(TargetDiskPageLogic, RowsAllowNextOnlyForDisksThatTakeTheImage)
{
    DiskWalk walk;
    walk.page.disks[0].record.DiskType = DISK_TYPE_GPT;
    walk.page.InitPage();
    EXPECT_FALSE(walk.wizard.nextEnabled) << "disk 0 is GPT";
    walk.page.RowChanged(1);
    EXPECT_FALSE(walk.wizard.nextEnabled) << "disk 1 is too small";
    walk.page.disks[0].record.DiskType = DISK_TYPE_BASIC;
    walk.page.disks[0].hasUsedPartition = true;
    walk.page.RowChanged(0);
    EXPECT_TRUE(walk.wizard.nextEnabled);
    EXPECT_EQ(0u, walk.wizard.info.bTargetDiskEmpty);
}

// The page never chooses for the user a disk that holds the set being restored: the
// set's file, or the partitions the set was made of. Pressing Next at once then never
// overwrites them; the user may still choose such a disk.
TEST(TargetDiskPageLogic, TheDiskHoldingTheSetIsNotPreselected)
{
    // All three disks have 40 cylinders, so only the source flags decide. InitPage returns the
    // preselected row: row 1 while only disk 0 holds the set's partitions, row 2 once disk 1 also
    // holds the set's file, and -1 when every disk is flagged.
    DiskWalk walk;
    walk.tasque.diskCount = 3;
    walk.page.disks[1].record.TotalSectors = 40 * kCyl;
    walk.page.disks.push_back(walk.page.disks[1]);
    walk.page.disks[0].holdsSetPartitions = true;
    EXPECT_EQ(1, walk.page.InitPage());
    EXPECT_TRUE(walk.wizard.nextEnabled);
    walk.page.disks[1].imageDiskIndex = 1;
    EXPECT_EQ(2, walk.page.InitPage());
    walk.page.disks[2].holdsSetPartitions = true;
    EXPECT_EQ(-1, walk.page.InitPage()) << "no disk is chosen";
    EXPECT_FALSE(walk.wizard.nextEnabled);
    walk.page.RowChanged(0);
    EXPECT_TRUE(walk.wizard.nextEnabled) << "the source disk can still be chosen by hand";
}

// The page reading a disk: it holds the set's partitions when each of them lies on it
// with its first sector and type id.
class ReadingPage : public CTargetDiskPageLogic {
public:
    using CTargetDiskPageLogic::CTargetDiskPageLogic;
    using CTargetDiskPageLogic::ReadDisk;
};

TEST(TargetDiskPageLogic, ASourceDiskIsKnownByItsPartitions)
{
    DiskWalk walk;
    // Passing nullptr as the message box is enough here because only ReadDisk is called.
    ReadingPage reading{&walk.wizard, nullptr};
    EXPECT_FALSE(reading.ReadDisk(0).holdsSetPartitions) << "an empty disk";
    FakePartitionData ntfs;
    ntfs.start = walk.ntfs.PartitionStart;
    // One sector more than the volume's count, per the NTFS note in DiskWalk.
    ntfs.count = walk.ntfs.TotalSectors + 1;
    ntfs.type = 0x07;
    walk.disk.Add(ntfs);
    EXPECT_FALSE(reading.ReadDisk(0).holdsSetPartitions) << "the FAT32 partition is not there";
    FakePartitionData fat;
    fat.start = walk.fat.PartitionStart;
    fat.count = walk.fat.TotalSectors;
    fat.type = 0x0B;
    FakePartition* other = walk.disk.Add(fat);
    EXPECT_FALSE(reading.ReadDisk(0).holdsSetPartitions) << "another type id";
    (void)other;
    // A second disk holding both partitions with the set's own starts and type ids; pTasque is
    // pointed at it so ReadDisk reads this disk.
    FakeDisk source{40 * kCyl};
    source.Add(ntfs);
    fat.type = walk.fat.PartitionType;
    source.Add(fat);
    DiskTasque onSource{source};
    onSource.diskCount = 1;
    walk.wizard.info.pTasque = &onSource;
    EXPECT_TRUE(reading.ReadDisk(0).holdsSetPartitions);
    walk.wizard.info.SetVolumes({nullptr});
    EXPECT_FALSE(reading.ReadDisk(0).holdsSetPartitions) << "a boot record alone names no partition";
}

TEST(TargetDiskPageLogic, NextPlansTheWholeDisk)
{
    DiskWalk walk;
    walk.page.InitPage();
    // Row 0 becomes nTargetDisk 1, so the stored number is one-based. The plan has one entry per
    // volume, two here.
    ASSERT_TRUE(walk.page.OnNextClicked(0));
    EXPECT_EQ(1u, walk.wizard.info.nTargetDisk);
    EXPECT_EQ("_Proceed", walk.wizard.nextText);
    EXPECT_EQ(2u, walk.wizard.info.plannedLayout.size());
    EXPECT_EQ(0u, walk.wizard.info.bRelayout) << "a larger disk gets the source layout";
    EXPECT_EQ(static_cast<IManagerItem*>(&walk.disk), walk.wizard.info.pTargetItem);
    EXPECT_EQ(1u, walk.wizard.Count("OnNext"));
}

// A disk larger than the volumes' sum but whose cylinder-rounded plan would cut a
// partition below its data is not offered: Next stays off with the reason, and a Next
// that comes anyway keeps the page as it was (label included); nothing is planned.
TEST(TargetDiskPageLogic, APlanThatCannotHoldTheDataKeepsThePage)
{
    // The disk is one sector above the sum of the planned minimums. Per the note above, cylinder
    // rounding still cuts a partition below its data.
    DiskWalk walk;
    const uint64_t justAbove =
        SourceVolumeFacts::PlannedMinimum(walk.ntfs) + SourceVolumeFacts::PlannedMinimum(walk.fat) + 1;
    FakeDisk tight{justAbove};
    // A local tasque over the tight disk; the page reads it through pTasque, while disks[0] gets
    // the same size so both readings agree.
    DiskTasque tasque{tight};
    tasque.diskCount = 2;
    walk.wizard.info.pTasque = &tasque;
    walk.page.disks[0].record.TotalSectors = justAbove;
    walk.page.InitPage();
    EXPECT_FALSE(walk.wizard.nextEnabled) << "offered, then refused once Next is pressed";
    EXPECT_STREQ(CTargetDiskPageLogic::kTooSmall, walk.page.Reason());
    EXPECT_EQ("_Next", walk.wizard.nextText);
    // A refused Next shows kTooSmall once, leaves the label "_Next", plans nothing and never calls
    // OnNext.
    EXPECT_FALSE(walk.page.OnNextClicked(0));
    EXPECT_EQ("_Next", walk.wizard.nextText) << "the label of the page after it";
    EXPECT_EQ(std::vector<std::string>{CTargetDiskPageLogic::kTooSmall}, walk.asked.texts);
    EXPECT_TRUE(walk.wizard.info.plannedLayout.empty());
    EXPECT_EQ(0u, walk.wizard.Count("OnNext"));
    EXPECT_FALSE(walk.wizard.nextEnabled);
}

// With no volumes nothing needs room, so the 5-cylinder disk 1 is accepted and recorded as
// nTargetDisk 2, with no plan.
TEST(TargetDiskPageLogic, BootRecordRestoreTakesTheDiskItem)
{
    DiskWalk walk;
    walk.wizard.info.bDiskRestore = 0;
    walk.wizard.info.bMbrOnly = 1;
    walk.wizard.info.SetVolumes({nullptr});
    walk.page.InitPage();
    walk.page.RowChanged(1);
    EXPECT_TRUE(walk.wizard.nextEnabled) << "the boot record fits any disk";
    ASSERT_TRUE(walk.page.OnNextClicked(1));
    EXPECT_EQ(2u, walk.wizard.info.nTargetDisk);
    EXPECT_EQ(static_cast<IManagerItem*>(&walk.disk), walk.wizard.info.pTargetItem);
    EXPECT_TRUE(walk.wizard.info.plannedLayout.empty());
}

// One primary NTFS partition from sector 63 to 10 * kCyl - 1. bTargetUsable starts at 1 so
// TheDiskRowIsRefused can see the page reset it.
struct PartitionWalk {
    CRecordingWizard wizard;
    FakeDisk disk{40 * kCyl};
    DiskTasque tasque{disk};
    Asked asked;
    CTargetPartitionPageLogic page{&wizard, asked.Box()};
    _KS_VOLUME ntfs = MakeVolume({KS_FS_NTFS, KS_VOLFLAG_PRIMARY, 0, 63, 8 * kCyl - 63, 30000, 8});

    PartitionWalk()
    {
        wizard.info.pTasque = &tasque;
        wizard.info.bTargetUsable = 1;
        wizard.info.SetVolumes({&ntfs});
        _KS_PARTITION_INFO record{};
        std::strcpy(record.VolumeLabel, "DATA");
        record.StartSector = 63;
        record.SectorCount = 10 * kCyl - 63;
        record.Primary = 1;
        record.PartitionType = 0x07;
        record.FileSystemType = 3;
        record.SectorsPerCluster = 8;
        tasque.partitions.push_back(record);
    }
};

TEST(TargetPartitionPageLogic, NextRecordsTheTarget)
{
    PartitionWalk walk;
    ASSERT_TRUE(walk.page.OnNextClicked(0, 0));
    const TagRestoreInfo& info = walk.wizard.info;
    EXPECT_EQ(uint32_t(RESTORE_PAGE_TARGET_PARTITION), info.nLastPage);
    EXPECT_EQ(0u, info.nTargetDisk);
    EXPECT_EQ(1u, info.bMakePrimary);
    EXPECT_EQ(63u, uint64_t(info.selectedTarget.FirstSector));
    // The last sector is 63 + (10 * kCyl - 63) - 1 = 10 * kCyl - 1.
    EXPECT_EQ(10 * kCyl - 1, uint64_t(info.selectedTarget.LastSector));
    EXPECT_STREQ("DATA", info.selectedTarget.Name);
    EXPECT_EQ(63u, uint64_t(info.targetPartition.StartSector));
    EXPECT_EQ(1u, walk.wizard.Count("OnNext"));
}

TEST(TargetPartitionPageLogic, RiskyTargetsAskFirst)
{
    PartitionWalk locked;
    // A partition with this flag cannot be locked: Next shows kCannotLock and refuses, and
    // nLastPage stays 0.
    locked.tasque.partitions[0].Flags = KS_PART_FLAG_BOOT_A;
    EXPECT_FALSE(locked.page.OnNextClicked(0, 0));
    EXPECT_EQ(std::vector<std::string>{CTargetPartitionPageLogic::kCannotLock}, locked.asked.texts);
    EXPECT_EQ(0u, locked.wizard.info.nLastPage);

    PartitionWalk boot;
    // The source began at 2 * kCyl while the target begins at 63. With this flag set the page asks
    // kCannotBoot, and only a Yes lets Next through.
    boot.ntfs.Flags |= KS_VOLFLAG_PART_BIT2;
    boot.ntfs.PartitionStart = 2 * kCyl; // backed up from elsewhere on its disk
    boot.wizard.info.SetVolumes({&boot.ntfs});
    boot.asked.answer = 1; // No
    EXPECT_FALSE(boot.page.OnNextClicked(0, 0));
    EXPECT_EQ(std::vector<std::string>{CTargetPartitionPageLogic::kCannotBoot}, boot.asked.texts);
    boot.asked.answer = 0; // Yes
    EXPECT_TRUE(boot.page.OnNextClicked(0, 0));
}

TEST(TargetPartitionPageLogic, TheDiskRowIsRefused)
{
    PartitionWalk walk;
    // Row -1 is the disk's own row, not a partition: Next is disabled, the target is cleared, and
    // Next is refused.
    walk.page.RowChanged(0, -1);
    EXPECT_FALSE(walk.wizard.nextEnabled);
    EXPECT_EQ(0u, walk.wizard.info.bTargetUsable);
    EXPECT_EQ(nullptr, walk.wizard.info.pTargetItem);
    EXPECT_FALSE(walk.page.OnNextClicked(0, -1));
}

} // namespace
