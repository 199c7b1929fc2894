// The restore, check and clone wizards opened from the console's launcher over sets
// the backup engine wrote and disk images made by sfdisk, mkfs.fat and mkntfs, walked
// with real input to one of their pages and closed there as a user closes them: the
// Escape key, the Cancel button, or the window's close box (the window manager's
// delete message). Each walk ends with the wizard gone and the launcher returned.
// The walks also run under valgrind (label `valgrind`): a page deleted before its
// window whose widgets still write into it or call it fails them there.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "CCloneSourceSelectPage.h"
#include "CCloneTargetSelectPage.h"
#include "CCloneWizard.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "DLG_RESULT.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "LauncherWalkSteps.h"
#include "WidgetSearch.h"

namespace {

using namespace launcher_walk;

enum class Close { Escape, CancelButton, CloseBox };

const char* Named(Close how)
{
    switch (how) {
    case Close::Escape:
        return "Escape";
    case Close::CancelButton:
        return "Cancel";
    case Close::CloseBox:
        return "the close box";
    }
    return "";
}

GtkWidget* CancelButtonOf(GtkWidget* wizard)
{
    return ButtonLabelled(wizard, "_Cancel");
}

// Closes the wizard's window the way named, with real input where a user has it.
void CloseWizard(GtkWidget* wizard, Close how)
{
    switch (how) {
    case Close::Escape:
        gui_events::Focus(wizard);
        gui_events::TapKey(GDK_Escape);
        break;
    case Close::CancelButton:
        gui_events::Click(CancelButtonOf(wizard));
        break;
    case Close::CloseBox: {
        // What a window manager sends when the window's close box is clicked.
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window = GDK_WINDOW(g_object_ref(wizard->window));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
        break;
    }
    }
}

// A step that waits for the wizard's window on the page wanted, then closes it.
CloneGuiStep CloseStep(const std::function<bool()>& onPage, const std::function<GtkWidget*()>& window, Close how)
{
    return {std::string("closed with ") + Named(how), [onPage, window] {
                GtkWidget* w = onPage() ? window() : nullptr;
                return w != nullptr && GTK_WIDGET_MAPPED(w) && VisibleDialog("Warning") == nullptr;
            },
            [window, how] { CloseWizard(window(), how); }};
}

class WizardCloseWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        set_ = new ImageSet(BackUpFixture("wizard-close-walk-set"));
        target_ = new std::string(set_->folder + "/target.img");
        ASSERT_TRUE(CopyWalkTarget(*target_));
    }
    static void TearDownTestSuite()
    {
        delete set_;
        delete target_;
        set_ = nullptr;
        target_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        LauncherWalkTest::SetUp();
        NameDisks({BackupDisk::Get().Path(), *target_});
    }

    static std::string SetPath() { return std::string(set_->firstFile.begin(), set_->firstFile.end()); }

    // Runs the walk from the launcher; the step that stuck, empty when none did.
    std::string Walk(std::vector<CloneGuiStep> steps, void (COperationLauncher::*start)(GtkWidget*))
    {
        CloneGuiDriver driver(std::move(steps), 60000);
        (COperationLauncher::Instance().*start)(window);
        driver.CheckAfterClose();
        EXPECT_TRUE(driver.Finished());
        return driver.Stuck();
    }

    static ImageSet* set_;
    static std::string* target_;
};

ImageSet* WizardCloseWalk::set_ = nullptr;
std::string* WizardCloseWalk::target_ = nullptr;

// Escape on the first page and on the edit page, the close box on the volume page,
// Cancel on the target page: the wizard ends its own life, its pages with it.
TEST_F(WizardCloseWalk, TheRestoreWizardClosesFromItsPages)
{
    const BackupDisk& disk = BackupDisk::Get();
    const struct {
        int page;
        Close how;
    } cases[] = {
        {RESTORE_PAGE_IMAGE, Close::Escape},
        {RESTORE_PAGE_IMAGE_PARTITION, Close::CloseBox},
        {RESTORE_PAGE_TARGET_PARTITION, Close::CancelButton},
        {RESTORE_PAGE_EDIT_PARTITION, Close::Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + ", " + Named(c.how));
        const int page = c.page;
        // The way to the page: the set chosen, its NTFS volume, the free space behind
        // the target disk's partitions.
        std::vector<CloneGuiStep> way = StepsToTheModePage(SetPath(), disk.ntfs.start, 120000);
        way.push_back({"next to the edit page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); },
                       [] { PressNext(); }});
        // Up to the step that acts on the page wanted.
        const size_t kept = page == RESTORE_PAGE_IMAGE              ? 1
                            : page == RESTORE_PAGE_IMAGE_PARTITION  ? 3
                            : page == RESTORE_PAGE_TARGET_PARTITION ? 5
                                                                    : way.size();
        way.resize(kept);
        way.push_back(CloseStep([page] { return On(page); }, [] { return W()->GetDlg(); }, c.how));
        EXPECT_EQ("", Walk(std::move(way), &COperationLauncher::StartRestore));
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        EXPECT_EQ(0, CRestoreWizardDialog::LiveCount());
    }
}


// The check wizard on its first page (the explorer) and on its summary page.
TEST_F(WizardCloseWalk, TheCheckWizardClosesFromItsPages)
{
    const struct {
        bool summary;
        Close how;
    } cases[] = {
        {false, Close::Escape},
        {false, Close::CloseBox},
        {true, Close::CancelButton},
        {true, Close::Escape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.summary ? "summary page, " : "first page, ") + Named(c.how));
        std::vector<CloneGuiStep> steps;
        if (c.summary) {
            steps.push_back({"set path", [] { return CheckPage() == 0 && CheckPathEntry() != nullptr; },
                             [] { gtk_entry_set_text(GTK_ENTRY(CheckPathEntry()), SetPath().c_str()); }});
            steps.push_back({"next to the summary", [] { return Sensitive(ButtonLabelled(CheckWizard(), "_Next>")); },
                             [] { gui_events::Click(ButtonLabelled(CheckWizard(), "_Next>")); }});
        }
        const int page = c.summary ? 1 : 0;
        steps.push_back(CloseStep([page] { return CheckPage() == page; }, CheckWizard, c.how));
        EXPECT_EQ("", Walk(std::move(steps), &COperationLauncher::StartCheckImage));
        EXPECT_EQ(nullptr, CheckWizard()) << "the wizard closed";
    }
}

// The clone wizard on its source, destination and description pages.
TEST_F(WizardCloseWalk, TheCloneWizardClosesFromItsPages)
{
    const struct {
        CLONE_WIZARD_PAGE page;
        Close how;
    } cases[] = {
        {CLONE_PAGE_SOURCE_SELECT, Close::Escape},
        {CLONE_PAGE_TARGET_SELECT, Close::CloseBox},
        {CLONE_PAGE_TASK_DESCRIPTION, Close::CancelButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("page ") + std::to_string(c.page) + ", " + Named(c.how));
        const auto w = [] { return CCloneWizard::Running(); };
        const auto list = [w](CLONE_WIZARD_PAGE page) {
            if (page == CLONE_PAGE_SOURCE_SELECT)
                return static_cast<CCloneSourceSelectPage*>(w()->Page(page))->DeviceList().GetDeviceListWidget();
            return static_cast<CCloneTargetSelectPage*>(w()->Page(page))->DeviceList().GetDeviceListWidget();
        };
        const auto on = [w](CLONE_WIZARD_PAGE page) { return w() != nullptr && w()->CurrentPage() == page; };
        const auto next = [w] { return w()->Footer().NextWidget(); };
        std::vector<CloneGuiStep> steps = {
            {"source row", [=] { return on(CLONE_PAGE_SOURCE_SELECT) && TreeRowShown(list(CLONE_PAGE_SOURCE_SELECT), 0); },
             [=] { ClickTreeRow(list(CLONE_PAGE_SOURCE_SELECT), 0); }},
            {"next to the destination", [=] { return Sensitive(next()); }, [=] { gui_events::Click(next()); }},
            {"destination row", [=] { return on(CLONE_PAGE_TARGET_SELECT) && TreeRowShown(list(CLONE_PAGE_TARGET_SELECT), 1); },
             [=] { ClickTreeRow(list(CLONE_PAGE_TARGET_SELECT), 1); }},
            {"next to the description", [=] { return on(CLONE_PAGE_TARGET_SELECT) && Sensitive(next()); },
             [=] { gui_events::Click(next()); }},
        };
        steps.resize(c.page == CLONE_PAGE_SOURCE_SELECT ? 1 : c.page == CLONE_PAGE_TARGET_SELECT ? 3 : 4);
        const CLONE_WIZARD_PAGE page = c.page;
        steps.push_back(CloseStep([=] { return on(page); }, [w] { return w()->GetDlgWidget(); }, c.how));
        EXPECT_EQ("", Walk(std::move(steps), &COperationLauncher::StartClone));
        EXPECT_EQ(nullptr, CCloneWizard::Running()) << "the wizard closed";
    }
}

} // namespace
