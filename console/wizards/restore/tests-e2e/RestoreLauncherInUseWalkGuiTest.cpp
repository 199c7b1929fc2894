// The restore wizard from the console's launcher onto a disk that another program
// holds, or whose restore the temporary folder cannot take: the restore is refused
// before the disk is touched, and the result box says why. Another program either has
// queued a restore onto the same partition (RestoreTool) or holds a range lock on the
// disk-image file's boot track, which the table the wizard writes lies in. Judged by
// sha256 and sfdisk of the target.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "COperationLauncher.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "GuiTest.h"
#include "CEditPartitionPage.h"
#include "CSpinBtn.h"
#include "LauncherWalkSteps.h"
#include "RangeLockProcess.h"
#include "RestoreToolProcess.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

std::string InUseSetPath(const ImageSet& set) { return std::string(set.firstFile.begin(), set.firstFile.end()); }

class RestoreLauncherInUseWalk : public LauncherWalkTest {};

// From the mode page to the result box, a size typed on the edit page when given.
std::vector<CloneGuiStep> StepsFromTheModePage(const std::string& typedMB, std::string& title, std::string& text)
{
    std::vector<CloneGuiStep> steps = {
        {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); }, [] { PressNext(); }},
        {"edit page", [] { return On(RESTORE_PAGE_EDIT_PARTITION) && Sensitive(Next()); },
         [typedMB] {
             if (!typedMB.empty())
                 TypeInto(EditPage()->Spin(1)->GetSpinWidget(), typedMB);
             PressNext();
         }},
        {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); }, [] { PressNext(); }},
        {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); }, [] { PressNext(); }},
    };
    const std::vector<CloneGuiStep> end = StepsToTheEnd(title, text);
    steps.insert(steps.end(), end.begin(), end.end());
    return steps;
}

// The walk's target disk beside the fixture disk: its path.
std::string InUseTarget(const std::string& name)
{
    const std::string target = MakeWorkFolder(name) + "/target.img";
    EXPECT_TRUE(CopyWalkTarget(target));
    NameDisks({BackupDisk::Get().Path(), target});
    return target;
}

// Where the walks' target disk has free space behind its partitions.
constexpr uint64_t kFreeSpaceSector = 150000;

} // namespace

TEST_F(RestoreLauncherInUseWalk, ARestoreOntoAPartitionAnotherProgramHoldsSaysTheDiskIsInUse)
{
    const BackupDisk& disk = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-in-use-set");
    const std::string target = InUseTarget("restore-launcher-in-use");
    const std::string before = CommandOutput("sha256sum < '" + target + "'");

    // The set's NTFS volume queued onto the target's NTFS partition by another program.
    RestoreToolProcess other(RVD_RESTORE_TOOL, InUseSetPath(set), 1, disk.ntfs.start, disk.ntfs.sectors);
    ASSERT_EQ(0u, other.Queued()) << std::hex << other.Queued();

    std::string title, text;
    std::vector<CloneGuiStep> steps = StepsToTheModePage(InUseSetPath(set), disk.ntfs.start, disk.ntfs.start);
    const std::vector<CloneGuiStep> rest = StepsFromTheModePage("", title, text);
    steps.insert(steps.end(), rest.begin(), rest.end());
    CloneGuiDriver driver(std::move(steps), 60000);
    COperationLauncher::Instance().StartRestore(window);
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";

    EXPECT_EQ("Error", title) << text;
    EXPECT_NE(std::string::npos, text.find("The disk is in use")) << text;
    EXPECT_EQ(before, CommandOutput("sha256sum < '" + target + "'")) << "the disk is as it was";
    other.GiveUp();
}

// A new partition in the free space means a new table: its sectors are held for the
// run, so another program's lock on the boot track refuses the restore before the
// table is written.
TEST_F(RestoreLauncherInUseWalk, ARestoreIntoFreeSpaceOfADiskWhoseBootTrackAnotherProgramHoldsSaysTheDiskIsInUse)
{
    const BackupDisk& disk = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-boot-track-set");
    const std::string target = InUseTarget("restore-launcher-boot-track");
    const std::string table = Sh("sfdisk --dump '" + target + "'");
    const std::string before = CommandOutput("sha256sum < '" + target + "'");

    RangeLockProcess other(target, 0, 32256); // the boot track: sectors 0 to 62
    ASSERT_TRUE(other.Held());

    std::string title, text;
    std::vector<CloneGuiStep> steps = StepsToTheModePage(InUseSetPath(set), disk.ntfs.start, kFreeSpaceSector);
    const std::vector<CloneGuiStep> rest = StepsFromTheModePage("", title, text);
    steps.insert(steps.end(), rest.begin(), rest.end());
    EXPECT_EQ("", WalkTheRestoreWizard(window, std::move(steps), 60000));
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";

    EXPECT_EQ("Error", title) << text;
    EXPECT_NE(std::string::npos, text.find("The disk is in use")) << text;
    EXPECT_EQ(table, Sh("sfdisk --dump '" + target + "'")) << "no partition was added";
    EXPECT_EQ(before, CommandOutput("sha256sum < '" + target + "'")) << "the disk is as it was";
}

// A FAT volume laid onto another size goes through a copy in the temporary folder; a
// folder too small for it refuses the restore before anything is written, naming the
// folder and the space the copy needs.
TEST_F(RestoreLauncherInUseWalk, AFatRestoreWhoseTemporaryFolderIsTooSmallSaysSoBeforeTheDiskIsTouched)
{
    const BackupDisk& disk = BackupDisk::Get();
    // A set of the fixture's FAT16 volume alone (16 MB, under 2 MB used).
    ImageSet set;
    set.folder = MakeWorkFolder("restore-launcher-temp-space-set");
    BackupRequest request;
    request.imagePath = Wide(set.folder + "/set.rvd");
    request.partitions = {disk.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    set.files = FilesIn(set.folder);
    ASSERT_FALSE(set.files.empty());
    set.firstFile = Wide(set.folder + "/" + set.files[0]);
    const std::string target = InUseTarget("restore-launcher-temp-space");
    const std::string small = target.substr(0, target.rfind('/')) + "/small-tmp";
    ASSERT_EQ(0, std::system(("mkdir -p '" + small + "'").c_str()));
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here (this walk needs root)";
    const std::string table = Sh("sfdisk --dump '" + target + "'");
    const std::string before = CommandOutput("sha256sum < '" + target + "'");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", small.c_str(), 1);

    std::string title, text;
    // The FAT16 volume typed smaller than its own size: the page lays it onto two cylinders.
    std::vector<CloneGuiStep> steps = StepsToTheModePage(InUseSetPath(set), disk.fat16.start, kFreeSpaceSector);
    const std::vector<CloneGuiStep> rest = StepsFromTheModePage("7", title, text);
    steps.insert(steps.end(), rest.begin(), rest.end());
    const std::string stuck = WalkTheRestoreWizard(window, std::move(steps), 60000);
    if (oldTmp != nullptr)
        setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    umount(small.c_str());

    EXPECT_EQ("", stuck);
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
    EXPECT_EQ("Error", title) << text;
    EXPECT_NE(std::string::npos, text.find("temporary folder has too little free space")) << text;
    EXPECT_NE(std::string::npos, text.find("Temporary folder: " + small)) << text;
    EXPECT_NE(std::string::npos, text.find("Space needed there:")) << text;
    EXPECT_EQ(std::string::npos, text.find("Internal error")) << text;
    EXPECT_EQ(table, Sh("sfdisk --dump '" + target + "'")) << "no partition was added";
    EXPECT_EQ(before, CommandOutput("sha256sum < '" + target + "'")) << "the disk is as it was";
}
