/*
 * Tests CTargetDiskChoice::Judge, which takes a planner built from the image's volumes, a disk
 * index, the target disk's facts and the restore request. It reports whether Next is enabled,
 * whether the disk is empty, and why a disk is refused. A table of cases covers size against the
 * volumes' need and their plan, disk type, offline disks, a disk that holds the image, and where
 * the image is read from. The other tests check the empty-disk report and the refusal text for a
 * disk that is too small.
 */
#include <gtest/gtest.h>

#include "CTargetDiskChoice.h"
#include "VolumeBuilder.h"
#include "vessmar/IDiskDeviceType.h"

namespace {


// A basic disk of the given size, with every other fact left at its default: no partitions,
// online, no device-manager shape.
TargetDiskFacts Basic(uint64_t sectors)
{
    TargetDiskFacts f;
    f.record.TotalSectors = sectors;
    f.record.DiskType = DISK_TYPE_BASIC;
    return f;
}

TEST(TargetDiskChoice, RefusesDisksThatCannotTakeTheImage)
{
    const _KS_VOLUME ntfs = MakeVolume({KS_FS_NTFS, KS_VOLFLAG_PRIMARY, 0, 63, 8 * kCyl, 30000, 8});
    // The volume list ends with a null pointer; a list holding only nullptr gives a planner with
    // no volumes.
    const CTargetDiskPlanner planner({&ntfs, nullptr});
    TargetDiskRequest disk;
    disk.diskRestore = true;
    TargetDiskRequest mbr;
    mbr.mbrOnly = true;

    struct Case { const char* what; TargetDiskFacts facts; TargetDiskRequest request; bool next; };
    // 30,600 is the volume's 30,000 used sectors plus a fiftieth, so this disk holds exactly that
    // need.
    TargetDiskFacts equal = Basic(30600);
    TargetDiskFacts gpt = Basic(10 * kCyl);
    gpt.record.DiskType = DISK_TYPE_GPT;
    TargetDiskFacts dynamic = Basic(10 * kCyl);
    dynamic.record.Dynamic = 1;
    TargetDiskFacts offline = Basic(10 * kCyl);
    offline.offline = true;
    TargetDiskFacts holdsImage = Basic(10 * kCyl);
    holdsImage.hasUsedPartition = true;
    holdsImage.imageDiskIndex = 2;
    TargetDiskFacts imageElsewhere = holdsImage;
    imageElsewhere.imageDiskIndex = 0;
    TargetDiskRequest diskFromDisc = disk;
    diskFromDisc.imageOnDiscMount = true;
    // Only the flags decide here; this request carries neither disc flag, so it behaves like the
    // plain disk request.
    TargetDiskRequest diskFromCdFolder = disk; // a hard-disk folder named ".../CD/..."
    TargetDiskRequest cdPath = disk;
    cdPath.imageOnCdromPath = true;

    const Case cases[] = {
        {"large basic disk", Basic(10 * kCyl), disk, true},
        {"total equal to the need", equal, disk, false},
        // Above the volumes' sum, but the plan's first track leaves the volume too little:
        // Next stays off here rather than refusing the disk once pressed.
        {"one sector above the need", Basic(30601), disk, false},
        {"room for the plan", Basic(2 * kCyl + 63), disk, true},
        {"GPT, whole disk", gpt, disk, false},
        {"GPT, boot record", gpt, mbr, false},
        {"dynamic, whole disk", dynamic, disk, false},
        {"offline, boot record", offline, mbr, false},
        {"disk that holds the image", holdsImage, disk, false},
        {"disk that holds the image, image under a folder named CD", holdsImage, diskFromCdFolder, false},
        {"disk that holds the image, image on a disc", holdsImage, diskFromDisc, true},
        {"image on another disk", imageElsewhere, disk, true},
        {"image read from /mnt/CD needs the source disk's size", Basic(8 * kCyl + 63), cdPath, false},
        {"image read from /mnt/CD, disk larger than the source", Basic(8 * kCyl + 64), cdPath, true},
    };
    // Judge is given disk index 2, which equals holdsImage.imageDiskIndex, so that case is the
    // disk the image is on; imageElsewhere points at disk 0 instead.
    for (const Case& c : cases)
        EXPECT_EQ(c.next, CTargetDiskChoice::Judge(planner, 2, c.facts, c.request).nextEnabled) << c.what;
}

TEST(TargetDiskChoice, ReportsWhetherTheDiskHoldsPartitions)
{
    // No volumes and a boot-record-only request, so nothing but the partition fact can change the
    // verdict.
    const CTargetDiskPlanner planner({nullptr});
    TargetDiskRequest mbr;
    mbr.mbrOnly = true;
    TargetDiskFacts used = Basic(10 * kCyl);
    used.hasUsedPartition = true;
    // diskEmpty simply follows hasUsedPartition, and an empty disk with a boot-record request lets
    // Next on.
    EXPECT_FALSE(CTargetDiskChoice::Judge(planner, 0, used, mbr).diskEmpty);
    EXPECT_TRUE(CTargetDiskChoice::Judge(planner, 0, Basic(10 * kCyl), mbr).diskEmpty);
    EXPECT_TRUE(CTargetDiskChoice::Judge(planner, 0, Basic(10 * kCyl), mbr).nextEnabled);
}

// Why Next stays off, for the page to say: a disk too small by the volumes' sum or by
// their plan on its cylinders.
TEST(TargetDiskChoice, SaysWhyADiskTooSmallIsRefused)
{
    const _KS_VOLUME ntfs = MakeVolume({KS_FS_NTFS, KS_VOLFLAG_PRIMARY, 0, 63, 8 * kCyl, 30000, 8});
    const CTargetDiskPlanner planner({&ntfs, nullptr});
    TargetDiskRequest disk;
    disk.diskRestore = true;
    // 30,000 falls short of the volumes' sum and 30,601 exceeds it but not their plan; both give
    // the same refusal text.
    for (const uint64_t sectors : {uint64_t{30000}, uint64_t{30601}}) {
        const TargetDiskVerdict verdict = CTargetDiskChoice::Judge(planner, 1, Basic(sectors), disk);
        EXPECT_FALSE(verdict.nextEnabled) << sectors;
        EXPECT_STREQ("The destination disk is too small for source disk.", verdict.reason) << sectors;
    }
    // The device manager's shape, where the page read one, is the one planned on.
    TargetDiskFacts shaped = Basic(10 * kCyl);
    shaped.shape = TargetDiskShape{255, 63, 30601};
    // The record says 10 * kCyl, which passes below, yet the shape set here keeps Next off: the
    // shape, not the record's total, is what gets planned on.
    EXPECT_FALSE(CTargetDiskChoice::Judge(planner, 1, shaped, disk).nextEnabled);
    const TargetDiskVerdict fits = CTargetDiskChoice::Judge(planner, 1, Basic(10 * kCyl), disk);
    EXPECT_TRUE(fits.nextEnabled);
    // A disk that is accepted carries no reason.
    EXPECT_EQ(nullptr, fits.reason);
}

} // namespace
