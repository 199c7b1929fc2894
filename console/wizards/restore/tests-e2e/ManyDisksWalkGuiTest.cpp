// The three wizards from the console's launcher on a machine of eight disks, so that
// every list of disks and volumes is longer than its window and scrolls: each page is
// walked with real clicks and keys, and before every step the screen is judged
// against a fresh drawing of the wizard's window (a window that stopped drawing keeps
// the page before, a grey Next or blank parts). The restore is judged on the disk by
// sfdisk, fsck.fat and mtools; the disks the other walks only look at stay unchanged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "CCloneSourceSelectPage.h"
#include "CCloneTargetSelectPage.h"
#include "CCloneWizard.h"
#include "CDisplayInfoPage.h"
#include "CEditPartitionPage.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "CSpinBtn.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "DLG_RESULT.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "LauncherWalkSteps.h"
#include "WalkSupport.h"
#include "WidgetSearch.h"

namespace {

using namespace launcher_walk;

constexpr int kDisks = 8;

std::string Digest(const std::string& path) { return Sh("sha256sum < '" + path + "'"); }

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class ManyDisksWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        set_ = new ImageSet(BackUpFixture("many-disks-walk-set"));
    }
    static void TearDownTestSuite()
    {
        delete set_;
        set_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }
    // Disk 1 is the backup fixture disk, disk 2 a copy of the walks' target disk,
    // the others small disks of two partitions each.
    void SetUp() override
    {
        LauncherWalkTest::SetUp();
        folder_ = MakeWorkFolder("many-disks-walk-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        target_ = folder_ + "/target.img";
        ASSERT_TRUE(CopyWalkTarget(target_));
        disks_ = {BackupDisk::Get().Path(), target_};
        const std::vector<std::string> small = MakeSmallDisks(folder_, kDisks - 2);
        ASSERT_EQ(static_cast<size_t>(kDisks - 2), small.size());
        disks_.insert(disks_.end(), small.begin(), small.end());
        NameDisks(disks_);
        for (const std::string& disk : disks_)
            before_.push_back(Digest(disk));
    }

    // The disks the walk did not restore onto are as they were.
    void ExpectUnchangedBut(int changed)
    {
        for (size_t d = 0; d < disks_.size(); ++d)
            if (static_cast<int>(d) != changed) {
                EXPECT_EQ(before_[d], Digest(disks_[d])) << disks_[d];
            }
    }

    static std::string SetPath() { return std::string(set_->firstFile.begin(), set_->firstFile.end()); }

    std::string folder_, target_;
    std::vector<std::string> disks_, before_;
    static ImageSet* set_;
};

ImageSet* ManyDisksWalk::set_ = nullptr;

GtkWidget* RestoreWindow() { return W() != nullptr ? W()->GetDlg() : nullptr; }

// The stored FAT32 volume onto the target disk's FAT32 partition, every page of the
// restore wizard judged on screen, the last of them the progress page at its end.
TEST_F(ManyDisksWalk, EveryRestorePageIsDrawnAsTheWizardIsOnIt)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::vector<TableRow> tableBefore = TableOf(target_);
    std::vector<CloneGuiStep> steps = StepsToTheModePage(SetPath(), disk.fat32.start, disk.fat32.start);
    const std::vector<CloneGuiStep> rest = {
        {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); }, [] { PressNext(); }},
        {"edit page",
         [] { return On(RESTORE_PAGE_EDIT_PARTITION) && GTK_WIDGET_MAPPED(EditPage()->Spin(1)->GetSpinWidget()); },
         [] { PressNext(); }},
        {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); }, [] { PressNext(); }},
        {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); }, [] { PressNext(); }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    std::string title, text;
    const std::vector<CloneGuiStep> end = StepsToTheEnd(title, text);
    steps.insert(steps.end(), end.begin(), end.end());
    std::vector<std::string> faults;
    const std::string stuck =
        WalkTheRestoreWizard(window, JudgedOnScreen(std::move(steps), RestoreWindow, faults, "many-disks-restore"), 60000);
    EXPECT_EQ("", stuck);
    EXPECT_EQ("", Joined(faults)) << "pages drawn otherwise than the wizard is";
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
    EXPECT_EQ("Succeed", title) << text;

    // The chosen partition (the second) took the volume, with the free space just in
    // front of it; the first stays as it was. Its volume is the stored one, whole.
    const std::vector<TableRow> tableAfter = TableOf(target_);
    ASSERT_EQ(2u, tableBefore.size());
    ASSERT_EQ(tableBefore.size(), tableAfter.size()) << Sh("sfdisk --dump '" + target_ + "'");
    EXPECT_EQ(tableBefore[0].start, tableAfter[0].start);
    EXPECT_EQ(tableBefore[0].size, tableAfter[0].size);
    const TableRow* made = &tableAfter[1];
    EXPECT_LE(made->start, tableBefore[1].start);
    EXPECT_GT(made->start, tableAfter[0].start + tableAfter[0].size - 1);
    EXPECT_GE(made->size, disk.fat32.sectors) << "the partition holds the whole volume";
    const std::string restored = CutSectors(target_, made->start, made->size, folder_ + "/restored.vol");
    EXPECT_EQ(0, std::system(("fsck.fat -n '" + restored + "' >/dev/null 2>&1").c_str()))
        << Sh("fsck.fat -n '" + restored + "'");
    const std::string original = CutSectors(disk.Path(), disk.fat32.start, disk.fat32.sectors, folder_ + "/original.vol");
    ExpectSameFatFiles(restored, original);
    ExpectUnchangedBut(1);
}

GtkWidget* CheckButton(const char* label) { return ButtonLabelled(CheckWizard(), label); }

// The set checked from its first page to the result box, each page judged on screen.
TEST_F(ManyDisksWalk, EveryCheckPageIsDrawnAsTheWizardIsOnIt)
{
    std::string result;
    std::vector<CloneGuiStep> steps = {
        {"set path", [] { return CheckPage() == 0 && CheckPathEntry() != nullptr; },
         [] { gtk_entry_set_text(GTK_ENTRY(CheckPathEntry()), SetPath().c_str()); }},
        {"volumes listed", [] { return CheckPage() == 0 && Sensitive(CheckButton("_Next>")); },
         [] { gui_events::Click(CheckButton("_Next>")); }},
        {"summary", [] { return CheckPage() == 1 && Sensitive(CheckButton("_Proceed")); },
         [] { gui_events::Click(CheckButton("_Proceed")); }},
        {"result box", [] { return VisibleDialog("Information") != nullptr || VisibleDialog("Error") != nullptr; },
         [&result] {
             GtkWidget* box = VisibleDialog("Information") != nullptr ? VisibleDialog("Information") : VisibleDialog("Error");
             result = MessageText(box);
             ClickDialogResponse(box, DLG_RESULT_OK);
         }},
    };
    std::vector<std::string> faults;
    CloneGuiDriver driver(JudgedOnScreen(std::move(steps), CheckWizard, faults, "many-disks-check"), 60000);
    COperationLauncher::Instance().StartCheckImage(window);
    driver.CheckAfterClose();
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ("", Joined(faults)) << "pages drawn otherwise than the wizard is";
    EXPECT_NE(std::string::npos, result.find("Succeed in checking backup image!")) << result;
    ExpectUnchangedBut(-1);
}

// The clone wizard's source, destination and layout pages, each judged on screen,
// then left by Cancel: nothing is written.
TEST_F(ManyDisksWalk, EveryClonePageIsDrawnAsTheWizardIsOnIt)
{
    const auto w = [] { return CCloneWizard::Running(); };
    const auto list = [w](CLONE_WIZARD_PAGE page) {
        if (page == CLONE_PAGE_SOURCE_SELECT)
            return static_cast<CCloneSourceSelectPage*>(w()->Page(page))->DeviceList().GetDeviceListWidget();
        return static_cast<CCloneTargetSelectPage*>(w()->Page(page))->DeviceList().GetDeviceListWidget();
    };
    const auto on = [w](CLONE_WIZARD_PAGE page) { return w() != nullptr && w()->CurrentPage() == page; };
    const auto next = [w] { return w()->Footer().NextWidget(); };
    // The last disk's rows: the lists scroll down to them.
    const int last = kDisks - 1;
    std::vector<CloneGuiStep> steps = {
        {"source row", [=] { return on(CLONE_PAGE_SOURCE_SELECT) && TreeRowShown(list(CLONE_PAGE_SOURCE_SELECT), 1); },
         [=] { ClickTreeRow(list(CLONE_PAGE_SOURCE_SELECT), 1); }},
        {"next to the destination", [=] { return Sensitive(next()); }, [=] { gui_events::Click(next()); }},
        {"destination row",
         [=] { return on(CLONE_PAGE_TARGET_SELECT) && TreeRowShown(list(CLONE_PAGE_TARGET_SELECT), last); },
         [=] { ClickTreeRow(list(CLONE_PAGE_TARGET_SELECT), last); }},
        {"next to the layout", [=] { return on(CLONE_PAGE_TARGET_SELECT) && Sensitive(next()); },
         [=] { gui_events::Click(next()); }},
        {"layout page", [=] { return on(CLONE_PAGE_TASK_DESCRIPTION); },
         [w] { gui_events::Click(ButtonLabelled(w()->GetDlgWidget(), "_Cancel")); }},
    };
    std::vector<std::string> faults;
    CloneGuiDriver driver(
        JudgedOnScreen(std::move(steps), [w] { return w() != nullptr ? w()->GetDlgWidget() : nullptr; }, faults,
                       "many-disks-clone"),
        60000);
    COperationLauncher::Instance().StartClone(window);
    driver.CheckAfterClose();
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ("", Joined(faults)) << "pages drawn otherwise than the wizard is";
    EXPECT_EQ(nullptr, CCloneWizard::Running());
    ExpectUnchangedBut(-1);
}

} // namespace
