// A whole-disk restore cancelled from the console's launcher with real clicks while the
// first partition is being written, onto a disk whose old partitions held volumes of
// their own just where the new ones begin. The box after the cancel says what each
// partition now holds, and every word of it is held against the disk: a partition
// called empty holds no volume that blkid, fsck.fat or ntfsfix could find.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CSelectImageFilePage.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "DLG_RESULT.h"
#include "GuiEvents.h"
#include "LauncherWalkSteps.h"
#include "SlowedDiskWrites.h"
#include "TargetStateClaims.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

// Where the walk's target disk has its old NTFS and FAT32 volumes (and the source disk
// its partitions, which a whole-disk restore lays out the same on this disk).
constexpr uint64_t kOldNtfsStart = 2048, kOldFatStart = 36864;

// The file system blkid finds at a sector of a disk image, empty when none.
std::string FileSystemAt(const std::string& disk, uint64_t sector)
{
    return CommandOutput("blkid -p -o value -s TYPE -O " + std::to_string(sector * 512) + " '" + disk +
                         "' 2>/dev/null");
}

class RestoreLauncherCancelWalk : public LauncherWalkTest {
protected:
    void TearDown() override
    {
        slowed_writes::Disarm();
        LauncherWalkTest::TearDown();
    }
};

} // namespace

TEST_F(RestoreLauncherCancelWalk, PartitionsTheCancelledRunNeverReachedHoldNoOldVolume)
{
    const BackupDisk& source = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-walk-cancelled");
    const std::string target = set.folder + "/target.img";
    ASSERT_TRUE(CopyWalkTarget(target));
    NameDisks({source.Path(), target});
    ASSERT_EQ("ntfs\n", FileSystemAt(target, kOldNtfsStart));
    ASSERT_EQ("vfat\n", FileSystemAt(target, kOldFatStart));

    std::string text;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] {
             gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()),
                                std::string(set.firstFile.begin(), set.firstFile.end()).c_str());
         }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
    const std::vector<CloneGuiStep> onto = StepsOntoATargetDisk(1);
    steps.insert(steps.end(), onto.begin(), onto.end());
    const std::vector<CloneGuiStep> run = {
        // The run's writes into the first partition are held back from here on, so that
        // the cancel comes while that partition is being written.
        {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); },
         [&] {
             slowed_writes::Arm(target, kOldNtfsStart * 512, kOldFatStart * 512, 40);
             PressNext();
         }},
        {"deletion question", [] { return VisibleDialog("Warning") != nullptr; },
         [] { ClickDialogResponse(VisibleDialog("Warning"), DLG_RESULT_OK); }},
        {"cancel while the first partition is written",
         [] {
             return On(RESTORE_PAGE_PROGRESS) && slowed_writes::WritesInside() >= 2 &&
                    Sensitive(W()->GetCancelButton());
         },
         [] { gui_events::Click(W()->GetCancelButton()); }},
        {"yes, cancel", [] { return VisibleDialog("Cancel operation") != nullptr; },
         [] { ClickDialogResponse(VisibleDialog("Cancel operation"), DLG_RESULT_OK); }},
        {"what the disk holds", [] { return VisibleDialog("Cancelled") != nullptr; },
         [&] {
             slowed_writes::Disarm();
             GtkWidget* box = VisibleDialog("Cancelled");
             text = MessageText(box);
             SaveArtifact(box, "restore-disk-cancelled-box.png");
             ClickDialogResponse(box, DLG_RESULT_OK);
         }},
    };
    steps.insert(steps.end(), run.begin(), run.end());
    const std::string stuck = WalkTheRestoreWizard(window, std::move(steps), 60000);
    slowed_writes::Disarm();
    ASSERT_EQ("", stuck);
    EXPECT_EQ(nullptr, W()) << "the wizard closed after the cancel";
    std::printf("The box after the cancel: %s\n", text.c_str());

    // The new partitions begin where the old volumes did.
    const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
    const std::vector<TableRow> rows = TableOf(target);
    ASSERT_EQ(2u, rows.size()) << dump;
    ASSERT_EQ(kOldNtfsStart, rows[0].start) << dump;
    ASSERT_EQ(kOldFatStart, rows[1].start) << dump;
    EXPECT_EQ(0u, text.find("The operation was cancelled.")) << text;
    EXPECT_NE(std::string::npos, text.find("Disk 2 now holds the new partition table with 2 partitions.")) << text;
    const std::vector<int> claims = ClaimsOf(text, rows.size());
    EXPECT_EQ(kClaimNoVolume, claims[0]) << "the cancel came inside the first partition: " << text;
    EXPECT_EQ(kClaimEmpty, claims[1]) << text;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("partition " + std::to_string(i + 1) + ": " + text);
        ASSERT_NE(kClaimUnsaid, claims[i]) << "every partition is named";
        const std::string found = CommandOutput("blkid -p -o export -O " + std::to_string(rows[i].start * 512) +
                                                " '" + target + "' 2>/dev/null");
        EXPECT_EQ(std::string::npos, found.find("LABEL=OLD")) << "an old volume is left: " << found;
        if (claims[i] != kClaimEmpty)
            continue;
        EXPECT_EQ("", FileSystemAt(target, rows[i].start));
        const std::string part = CutSectors(target, rows[i].start, rows[i].size,
                                            set.folder + "/partition-" + std::to_string(i + 1));
        EXPECT_NE(0, std::system(("fsck.fat -n '" + part + "' >/dev/null 2>&1").c_str()));
        EXPECT_NE(0, std::system(("ntfsfix -n '" + part + "' >/dev/null 2>&1").c_str()));
    }
}
