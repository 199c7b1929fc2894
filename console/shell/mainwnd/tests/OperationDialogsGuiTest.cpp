/*
 * Drives the console's restore, clone and check-image starts through COperationLauncher, using a
 * real toplevel as parent. Each test checks which dialogs came up, in what order, and what state
 * they leave behind. The fixture installs a module opener before each test and removes it
 * afterwards, so the launcher's scan finds no device manager. Each test gives a
 * TitledDialogWatcher an answer for the wizard's title before starting the operation, because the
 * launch runs its dialogs modally and returns only once they are closed. The watcher's seen list
 * then holds the titles in the order they appeared.
 */
#include "CCloneDataBase.h"
#include "CCloneWizard.h"
#include "CChkImgWizard.h"
#include "CConsoleOperationDialogs.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "CUpdateInfoDlg.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "TitledDialogWatcher.h"
#include "VessmarRescan.h"
#include "WidgetSearch.h"
#include "vessmar/IVessmarModule.h"

#include <string>
#include <vector>

namespace {

// Handed to SetVessmarOpener. It asks for a module under a name which, per the setup comment,
// yields no device manager.
IVessmarModule* OpenMissing()
{
    return OpenModuleT<IVessmarModule>("RvdNoSuchDeviceManager");
}

// The console's own scan dialog and wizards, answered by the watcher.
class OperationDialogsGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        SetVessmarOpener(OpenMissing); // no device manager: the scan ends at its first tick
        parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // ASSERT_TRUE ends SetUp, and with it the test, when the parent never maps within the
        // wait. The tests compare each wizard's transient parent against it.
        ASSERT_TRUE(ShowAndSettle(parent));
    }
    void TearDown() override
    {
        // Reset before the base teardown, so no later test in the process inherits this opener.
        SetVessmarOpener(nullptr);
        GuiTest::TearDown();
    }

    static void SendWindowClose(GtkDialog* dialog)
    {
        GdkEvent* close = gdk_event_new(GDK_DELETE);
        // The extra reference balances gdk_event_free, which releases the event's window.
        // send_event marks the event as sent rather than coming from the server.
        close->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(dialog)->window));
        close->any.send_event = TRUE;
        gtk_main_do_event(close);
        gdk_event_free(close);
    }
    // The wizards' Cancel button (their rows hold Back, Next and Cancel, in that order).
    static void ClickCancel(GtkDialog* dialog)
    {
        // When no button carries exactly that label, nothing is clicked and the dialog stays up.
        if (GtkWidget* cancel = ButtonLabelled(GTK_WIDGET(dialog), "_Cancel"))
            gui_events::Click(cancel);
    }

    GtkWidget* parent = nullptr;
};

TEST_F(OperationDialogsGuiTest, RestoreScansThenRunsAWizardThatEndsItsOwnLife)
{
    // A baseline, so the checks below compare counts relative to it rather than absolute counts.
    const int liveBefore = CRestoreWizardDialog::LiveCount();
    TitledDialogWatcher watcher;
    int liveWhileUp = -1;
    // Read from inside the running wizard. One more than the baseline shows the wizard object is
    // alive during its own run.
    watcher.AnswerTitled(CRestoreWizardDialog::kTitle, [&](GtkDialog* dialog) {
        liveWhileUp = CRestoreWizardDialog::LiveCount();
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), GTK_WINDOW(parent));
        ClickCancel(dialog);
    });
    CConsoleOperationDialogs dialogs;
        COperationLauncher launcher(&dialogs);
    launcher.StartRestore(parent);
    // The scan dialog comes first, then the wizard, and the watcher records both titles in that
    // order.
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{CUpdateInfoDlg::kTitle, CRestoreWizardDialog::kTitle}));
    EXPECT_EQ(liveWhileUp, liveBefore + 1);
    // Back at the baseline once StartRestore returns, so the wizard object was destroyed by the
    // end of its own run.
    EXPECT_EQ(CRestoreWizardDialog::LiveCount(), liveBefore);

    // Closed by the window manager instead of a button: gone all the same.
    watcher.seen.clear();
    // Replaces the answer for the same title. seen was cleared, so this second run is counted on
    // its own.
    watcher.AnswerTitled(CRestoreWizardDialog::kTitle, SendWindowClose);
    launcher.StartRestore(parent);
    EXPECT_EQ(watcher.seen.size(), 2u);
    EXPECT_EQ(CRestoreWizardDialog::LiveCount(), liveBefore);
}

TEST_F(OperationDialogsGuiTest, CloneEndSignIsClearedBeforeEachRunAndTheDialogDestroyedOnce)
{
    // Per case: the end sign set before the run, whether Cancel is clicked or a delete event is
    // sent, and the sign expected afterwards.
    struct Case {
        const char* name;
        int staleSign;
        bool quitFromInside;
        int signAfter;
    };
    const Case cases[] = {
        {"Cancel closes the wizard from inside", 0, true, 1},
        {"the window manager's close acts as Cancel", 0, false, 1},
        {"a sign left by an earlier run is cleared while the wizard is up", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Presets the shared end sign. The third case starts at 1 to show that the run clears it.
        CCloneDataBase::Instance()->SetEndSign(c.staleSign);
        TitledDialogWatcher watcher;
        int signWhileUp = -1;
        int widthWhileUp = 0;
        // Both values are captured while the wizard is on screen, before it is answered.
        watcher.AnswerTitled(CConsoleOperationDialogs::kCloneTitle, [&](GtkDialog* dialog) {
            signWhileUp = CCloneDataBase::Instance()->GetEndSign();
            widthWhileUp = GTK_WIDGET(dialog)->allocation.width;
            if (c.quitFromInside) {
                GtkWidget* quit = ButtonLabelled(GTK_WIDGET(dialog), "_Cancel");
                ASSERT_NE(quit, nullptr);
                gui_events::Click(quit);
            }
            else
                SendWindowClose(dialog);
        });
        CConsoleOperationDialogs dialogs;
        COperationLauncher launcher(&dialogs);
        launcher.StartClone(parent);
        // Lets pending unmap and destroy work for the wizard be handled before the screen is
        // checked below.
        gui_wait::Settle();
        EXPECT_EQ(watcher.seen,
                  (std::vector<std::string>{CUpdateInfoDlg::kTitle, CConsoleOperationDialogs::kCloneTitle}));
        // Zero in every case, including the one preset to 1, so the sign is cleared before the
        // wizard shows.
        EXPECT_EQ(signWhileUp, 0);
        // The given width is the least: the pages' disk maps may need a little more.
        EXPECT_GE(widthWhileUp, CConsoleOperationDialogs::kCloneWidth);
        // Whichever way the wizard is closed, the sign ends at 1.
        EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), c.signAfter);
        EXPECT_EQ(ModalDialogAnswerer::FindModalDialog(), nullptr) << "a clone dialog stayed on screen";
    }
}

TEST_F(OperationDialogsGuiTest, CheckImageScansThenRunsItsWizard)
{
    TitledDialogWatcher watcher;
    // Only the wizard's title gets an answer. Given the setup's opener, the scan dialog ends on
    // its own.
    watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) { ClickCancel(dialog); });
    CConsoleOperationDialogs dialogs;
        COperationLauncher launcher(&dialogs);
    launcher.StartCheckImage(parent);
    gui_wait::Settle();
    EXPECT_EQ(watcher.seen, (std::vector<std::string>{CUpdateInfoDlg::kTitle, CChkImgWizard::kTitle}));
    // Once the run is done, no modal dialog may still be mapped.
    EXPECT_EQ(ModalDialogAnswerer::FindModalDialog(), nullptr);
}

} // namespace
