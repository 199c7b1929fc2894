// The restore wizard from the console's launcher onto a partition that another
// program holds: that program (RestoreTool) has queued a restore onto the same
// partition of the disk-image file, so the wizard's restore is refused before the disk
// is touched, and the result box says that the disk is in use. Judged by sha256 of
// the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackupDisk.h"
#include "COperationLauncher.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "GuiTest.h"
#include "LauncherWalkSteps.h"
#include "RestoreToolProcess.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

std::string InUseSetPath(const ImageSet& set) { return std::string(set.firstFile.begin(), set.firstFile.end()); }

class RestoreLauncherInUseWalk : public LauncherWalkTest {};

} // namespace

TEST_F(RestoreLauncherInUseWalk, ARestoreOntoAPartitionAnotherProgramHoldsSaysTheDiskIsInUse)
{
    const BackupDisk& disk = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-in-use-set");
    const std::string target = MakeWorkFolder("restore-launcher-in-use") + "/target.img";
    ASSERT_TRUE(CopyWalkTarget(target));
    NameDisks({disk.Path(), target});
    const std::string before = CommandOutput("sha256sum < '" + target + "'");

    // The set's NTFS volume queued onto the target's NTFS partition by another program.
    RestoreToolProcess other(RVD_RESTORE_TOOL, InUseSetPath(set), 1, disk.ntfs.start, disk.ntfs.sectors);
    ASSERT_EQ(0u, other.Queued()) << std::hex << other.Queued();

    std::string title, text;
    std::vector<CloneGuiStep> steps = StepsToTheModePage(InUseSetPath(set), disk.ntfs.start, disk.ntfs.start);
    const std::vector<CloneGuiStep> rest = {
        {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); }, [] { PressNext(); }},
        {"edit page", [] { return On(RESTORE_PAGE_EDIT_PARTITION) && Sensitive(Next()); }, [] { PressNext(); }},
        {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); }, [] { PressNext(); }},
        {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); }, [] { PressNext(); }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    const std::vector<CloneGuiStep> end = StepsToTheEnd(title, text);
    steps.insert(steps.end(), end.begin(), end.end());
    CloneGuiDriver driver(std::move(steps), 60000);
    COperationLauncher::Instance().StartRestore(window);
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";

    EXPECT_EQ("Error", title) << text;
    EXPECT_NE(std::string::npos, text.find("The disk is in use")) << text;
    EXPECT_EQ(before, CommandOutput("sha256sum < '" + target + "'")) << "the disk is as it was";
    other.GiveUp();
}
