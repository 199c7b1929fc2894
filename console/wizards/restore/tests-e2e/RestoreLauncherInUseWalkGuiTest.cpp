// The restore wizard from the console's launcher onto a disk that another program
// holds: the restore is refused before the disk is touched, and the result box says
// why. Another program either has queued a restore onto the same partition
// (RestoreTool) or holds a range lock on the disk-image file's boot track, which the
// table the wizard writes lies in. Judged by sha256 and sfdisk of the target. A FAT
// restore onto another size goes through without a temporary folder (fsck.fat).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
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

// A FAT volume laid onto another size is written straight into the new partition: a
// temporary folder with no room at all (one that does not exist) does not stop it,
// and the new partition holds a volume that passes fsck.fat.
TEST_F(RestoreLauncherInUseWalk, AFatRestoreOntoAnotherSizeNeedsNoTemporaryFolder)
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
    const std::string table = Sh("sfdisk --dump '" + target + "'");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
    setenv("TMPDIR", (target.substr(0, target.rfind('/')) + "/no-such-folder").c_str(), 1);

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

    EXPECT_EQ("", stuck);
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
    EXPECT_EQ("Succeed", title) << text;
    // The partition the restore added: the one the table did not have.
    const std::string after = Sh("sfdisk --dump '" + target + "'");
    std::smatch m;
    std::string rows = after;
    uint64_t start = 0, size = 0;
    while (std::regex_search(rows, m, std::regex("start=\\s*(\\d+), size=\\s*(\\d+)"))) {
        if (table.find(m.str(0)) == std::string::npos) {
            start = std::stoull(m[1]);
            size = std::stoull(m[2]);
        }
        rows = m.suffix();
    }
    ASSERT_NE(0u, size) << after;
    const std::string volume = target + ".restored";
    ASSERT_EQ(0, std::system(("dd if='" + target + "' of='" + volume + "' bs=512 skip=" + std::to_string(start) +
                              " count=" + std::to_string(size) + " status=none").c_str()));
    EXPECT_EQ("", Sh("fsck.fat -n '" + volume + "' >/dev/null || echo unclean"));
    EXPECT_NE(std::string::npos, Sh("MTOOLS_SKIP_CHECK=1 mdir -b -i '" + volume + "' ::/").find("BIG.BIN"));
}
