// The check wizard inside its real frame under Xvfb, over a scripted command object:
// an image chosen by its path, the summary, the check with its blocks and its end,
// a protected set, and the cancel question; each page saved as a picture.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <map>

#include "CChkImgProceedPage.h"
#include "CChkImgSummaryPage.h"
#include "CChkImgWizard.h"
#include "CScriptedTasque.h"
#include "CSelectVolumePage.h"
#include "ChkImgRunState.h"
#include "DLG_RESULT.h"
#include "EnvTestRoot.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ModalDialogAnswerer.h"
#include "PixelSnapshot.h"
#include "RecordingChkImgWizard.h"
#include "RecordingEnvCommandRunner.h"

namespace {

// Lets pending draws finish for 150 ms, then takes the window's pixels and writes them as a
// picture under the artifacts folder, creating that folder first. An invalid snapshot fails the
// test and returns before anything is written.
void Save(GtkWidget* window, const std::string& name)
{
    gui_wait::Settle(150);
    PixelSnapshot shot = PixelSnapshot::OfWidget(window);
    ASSERT_TRUE(shot.Valid());
    const std::string artifacts = RVD_ARTIFACTS_DIR;
    g_mkdir_with_parents(artifacts.c_str(), 0755);
    shot.SaveForInspection((artifacts + "/" + name).c_str());
}

// Answers message boxes by title, from a timer that also runs inside their own
// loops; records the title and the text of each box answered.
class BoxResponder {
public:
    // A GLib timeout on the default context also fires inside the nested loop that gtk_dialog_run
    // starts, so boxes run modally get answered. The destructor removes the source so Tick never
    // runs with a freed this.
    BoxResponder() { source_ = g_timeout_add(50, &BoxResponder::Tick, this); }
    ~BoxResponder() { g_source_remove(source_); }

    // Looked up by exact title. A box whose title is not listed is left open for something else to
    // answer.
    std::map<std::string, int> responses; // title -> response
    // Runs while the box is still shown and already marked, so a hook can read state or save a
    // picture of the box.
    std::map<std::string, std::function<void(GtkWidget*)>> before; // title -> called first with the box
    // Pairs of title and label text, in the order the boxes were answered.
    std::vector<std::pair<std::string, std::string>> seen;

private:
    // Walks containers depth first and joins every label's text with no separator, so callers
    // search for substrings rather than compare whole texts.
    static void CollectText(GtkWidget* widget, gpointer out)
    {
        if (GTK_IS_LABEL(widget))
            *static_cast<std::string*>(out) += gtk_label_get_text(GTK_LABEL(widget));
        else if (GTK_IS_CONTAINER(widget))
            gtk_container_foreach(GTK_CONTAINER(widget), &BoxResponder::CollectText, out);
    }
    // Answers at most one box per tick, because of the break below. It returns TRUE so the timer
    // keeps running for later boxes. Boxes that are not dialogs, not mapped yet or already marked
    // are passed over.
    static gboolean Tick(gpointer self)
    {
        auto* r = static_cast<BoxResponder*>(self);
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* it = toplevels; it; it = it->next) {
            GtkWidget* w = GTK_WIDGET(it->data);
            // Marked on the box itself: a later box may be given a freed box's address.
            if (!GTK_IS_DIALOG(w) || !gtk_widget_get_mapped(w) || g_object_get_data(G_OBJECT(w), kAnswered))
                continue;
            const gchar* title = gtk_window_get_title(GTK_WINDOW(w));
            // A window with no title is looked up under the empty string.
            auto found = r->responses.find(title ? title : "");
            if (found == r->responses.end())
                continue;
            std::string text;
            // The GTK 2 dialog keeps its labels under its vbox field, which holds the message
            // text.
            CollectText(GTK_DIALOG(w)->vbox, &text);
            r->seen.push_back({found->first, text});
            // The mark is set before the hook runs: if the hook lets the main loop run, the next
            // tick would otherwise find the same box again and answer it twice.
            g_object_set_data(G_OBJECT(w), kAnswered, GINT_TO_POINTER(1));
            auto hook = r->before.find(found->first);
            if (hook != r->before.end())
                hook->second(w);
            // This makes the box's gtk_dialog_run return the chosen value, which is what the
            // wizard code sees.
            gtk_dialog_response(GTK_DIALOG(w), found->second);
            break;
        }
        // Frees only the list. The windows in it are not referenced by gtk_window_list_toplevels,
        // so they are not unreffed.
        g_list_free(toplevels);
        return TRUE;
    }
    static constexpr const char* kAnswered = "box-responder-answered";
    guint source_ = 0;
};

// The wizard's run is over: DestoryDlg hides the window, the wizard object destroys it.
bool Ended(CChkImgWizard* wizard)
{
    // Covers both ways a run can end: the pointer is already gone, or the window is only hidden.
    return wizard->GetDlg() == nullptr || !GTK_WIDGET_VISIBLE(wizard->GetDlg());
}

// Clicks Next once the wizard shows the page before `page` with Next sensitive, and
// waits for the page: a click before the page settled could be lost.
bool NextTo(CChkImgWizard* wizard, int page)
{
    // Returns false without clicking when the wait gives up. Next must be both sensitive and
    // mapped, or the synthetic click may not reach it.
    if (!gui_wait::Until([&] {
            return wizard->GetCurrentPage() == page - 1 && GTK_WIDGET_IS_SENSITIVE(wizard->NextButton()) &&
                   GTK_WIDGET_MAPPED(wizard->NextButton());
        }))
        return false;
    gui_events::Click(wizard->NextButton());
    // The click counts only once the page index has moved to the target.
    return gui_wait::Until([&] { return wizard->GetCurrentPage() == page; });
}

// Builds a primary volume record. Partitions are spaced 300000 sectors apart by number: number 1
// starts at 63 + 300000 = 300063. Used sectors are a quarter of the total, so 200000 gives 50000.
// Letter 2 is shown as "C" and 0xFF as "*" on the summary, as the first test expects.
_KS_VOLUME Volume(uint16_t number, uint8_t letter, uint8_t fs, uint8_t type, uint64_t total)
{
    _KS_VOLUME v{};
    v.Magic = KS_VOLUME_MAGIC;
    v.Size = 256;
    v.VolumeNumber = number;
    v.PartitionNumber = number;
    v.SectorsPerCluster = 8;
    v.DriveLetter = letter;
    v.Flags = KS_VOLFLAG_PRIMARY;
    v.FileSystem = fs;
    v.PartitionType = type;
    v.BytesPerSector = 512;
    v.PartitionStart = 63 + number * 300000ull;
    v.PartitionStartLow = uint32_t(v.PartitionStart);
    v.StartLessHidden = v.PartitionStart;
    v.TotalSectors = total;
    v.HiddenPlusTotal = total;
    v.UsedSectors = total / 4;
    v.Heads = 255;
    v.SectorsPerTrack = 63;
    return v;
}

// Both percents take the same value. In the timelines below, a last step of state 3 leads to the
// success box and one of state 4 to the cancel box.
_KS_PROGRESS_INFO Step(uint16_t item, uint32_t state, uint32_t total)
{
    _KS_PROGRESS_INFO p{};
    p.CurrentItem = item;
    p.State = state;
    p.OverallPercent = total;
    p.ItemPercent = total;
    return p;
}

// Resumes one character past each match, so overlapping matches count: "aaa" holds "aa" twice.
size_t Occurrences(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

class CheckWizardGuiTest : public GuiTest {
protected:
    // The C.UTF-8 locale fixes the text the wizard formats. The set's file holds 512 KiB under the
    // mount folder that volinfo maps to /dev/sda1. The scripted object lists a FAT16 volume with
    // letter 2 and an NTFS volume with no letter (0xFF).
    void SetUp() override
    {
        GuiTest::SetUp();
        std::setlocale(LC_ALL, "C.UTF-8");
        image = root.Root() + "/mnt/P1/sets/set.rvd";
        root.Write("/mnt/P1/sets/set.rvd", std::string(512 * 1024, 'x'));
        root.Write("/mnt/volinfo", "/dev/sda1 " + root.Root() + "/mnt/P1\n");
        tasque->versions = {_KS_VERSION{}};
        tasque->volumes = {Volume(0, 2, KS_FS_FAT16, 0x06, 200000), Volume(1, 0xFF, KS_FS_NTFS, 0x07, 400000)};
        tasque->comment = u"Nightly set";
    }
    // The fixture owns tasque: the wizard only releases it, and each test deletes the wizard
    // before this runs.
    void TearDown() override
    {
        delete tasque;
        GuiTest::TearDown();
    }
    // True when any recorded run was exactly one argument, the script path under the test root;
    // for example "/mnt/umnt" becomes root + "/mnt/umnt".
    bool Ran(const std::string& script) const
    {
        for (const auto& run : runner.runs)
            if (run == std::vector<std::string>{root.Root() + script})
                return true;
        return false;
    }

    EnvTestRoot root;
    RecordingEnvCommandRunner runner;
    CScriptedTasque* tasque = new CScriptedTasque();
    std::string image;
};

} // namespace

TEST_F(CheckWizardGuiTest, AGoodSetIsChosenSummedUpAndChecked)
{
    // Ten running steps for volume 0 (0 to 36 percent), ten for volume 1 (50 to 86), then a state
    // 3 end at 100.
    for (int i = 0; i < 10; ++i)
        tasque->checkTimeline.push_back(Step(0, 2, uint32_t(i * 4)));
    for (int i = 0; i < 10; ++i)
        tasque->checkTimeline.push_back(Step(1, 2, uint32_t(50 + i * 4)));
    tasque->checkTimeline.push_back(Step(1, 3, 100));
    BoxResponder boxes;
    boxes.responses["Information"] = DLG_RESULT_OK;
    CChkImgWizard* wizard = new CChkImgWizard(nullptr, tasque);
    std::string progressText;
    // The callback runs once the wizard's modal loop is up, and drives every page from inside
    // RunDlg. 30000 ms bounds the whole script.
    ModalDialogAnswerer answerer(
        [&](GtkDialog*) {
            auto* select = static_cast<CSelectVolumePage*>(wizard->GetPageObject(0));
            // Typing the path makes the select page read the set: the volume box appears, the
            // password box stays hidden and Next turns sensitive.
            gtk_entry_set_text(GTK_ENTRY(select->FileNameEntry()), image.c_str());
            gui_wait::Settle();
            EXPECT_STREQ(wizard->GetParam()->szImagePath, image.c_str());
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(select->InfoBox()));
            EXPECT_FALSE(GTK_WIDGET_VISIBLE(select->PasswordBox()));
            EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(wizard->NextButton()));
            Save(wizard->GetDlg(), "check-wizard-select-listed.png");

            gui_events::Click(wizard->NextButton());
            gui_wait::Settle();
            ASSERT_EQ(wizard->GetCurrentPage(), 1);
            auto* summary = static_cast<CChkImgSummaryPage*>(wizard->GetPageObject(1));
            // Letter 2 is written as C, and the NTFS volume's 0xFF as "*".
            EXPECT_NE(summary->Text().find("   Drive letter: C"), std::string::npos) << summary->Text();
            EXPECT_NE(summary->Text().find("   Drive letter: *"), std::string::npos);
            EXPECT_NE(summary->Text().find("    File system: FAT16"), std::string::npos);
            Save(wizard->GetDlg(), "check-wizard-summary.png");
            // Back and Next again: written anew, not appended.
            gui_events::Click(wizard->BackButton());
            gui_wait::Settle();
            EXPECT_EQ(wizard->GetCurrentPage(), 0);
            gui_events::Click(wizard->NextButton());
            gui_wait::Settle();
            // Two volumes give two "Drive letter" lines; a summary appended to instead of
            // rewritten would show four.
            EXPECT_EQ(Occurrences(summary->Text(), "Drive letter"), 2u);

            gui_events::Click(wizard->NextButton()); // "_Proceed"
            gui_wait::Settle();
            ASSERT_EQ(wizard->GetCurrentPage(), 2);
            auto* proceed = static_cast<CChkImgProceedPage*>(wizard->GetPageObject(2));
            // While checking, Back is disabled and Help is hidden, so the check cannot be left by
            // page navigation.
            EXPECT_TRUE(gui_wait::Until([&] { return proceed->Text().find("Checking image") != std::string::npos; }));
            EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(wizard->BackButton()));
            EXPECT_FALSE(GTK_WIDGET_VISIBLE(wizard->GetHelpButton()));
            Save(wizard->GetDlg(), "check-wizard-running.png");
            // Installed only now, so it captures the proceed page's text at the moment the result
            // box opens.
            boxes.before["Information"] = [&](GtkWidget* box) {
                progressText = proceed->Text();
                Save(box, "check-wizard-result-box.png");
            };
            // Waits inside the callback until the run is over, so RunDlg returns on its own.
            EXPECT_TRUE(gui_wait::Until([&] { return Ended(wizard); }, 20000));
        },
        30000);
    wizard->SetCurrentPage(0);
    wizard->RunDlg();
    EXPECT_TRUE(answerer.Answered());
    EXPECT_FALSE(answerer.TimedOut());
    // One "Checking image" block per volume.
    EXPECT_EQ(Occurrences(progressText, "Checking image"), 2u);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].second.find("Succeed in checking backup image!"), std::string::npos);
    // One AddCheck per listed volume. The mount, unmount and unprotect scripts all ran.
    EXPECT_EQ(tasque->CountOf(TasqueOp::AddCheck), 2u);
    EXPECT_TRUE(Ran("/mnt/mwp"));
    EXPECT_TRUE(Ran("/mnt/umnt"));
    EXPECT_TRUE(Ran("/mnt/umwp"));
    delete wizard;
    // Deleting the wizard releases the command object exactly once.
    EXPECT_EQ(tasque->Releases(), 1);
}

TEST_F(CheckWizardGuiTest, AProtectedSetListsItsVolumesAfterTheRightPassword)
{
    // Only "secret" unlocks the set. Until then the password box replaces the volume box and Next
    // stays insensitive.
    tasque->passwordProtected = true;
    tasque->password = L"secret";
    BoxResponder boxes;
    boxes.responses["Error"] = DLG_RESULT_OK;
    CChkImgWizard* wizard = new CChkImgWizard(nullptr, tasque);
    ModalDialogAnswerer answerer(
        [&](GtkDialog*) {
            auto* select = static_cast<CSelectVolumePage*>(wizard->GetPageObject(0));
            gtk_entry_set_text(GTK_ENTRY(select->FileNameEntry()), image.c_str());
            gui_wait::Settle();
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(select->PasswordBox()));
            EXPECT_FALSE(GTK_WIDGET_VISIBLE(select->InfoBox()));
            EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(wizard->NextButton()));
            Save(wizard->GetDlg(), "check-wizard-select-protected.png");
            gtk_entry_set_text(GTK_ENTRY(select->PasswordEntry()), "wrong");
            gui_events::Click(select->ConfirmButton());
            // The longer settle gives the responder's 50 ms timer time to answer the "Error" box
            // that the wrong password opens.
            gui_wait::Settle(200);
            EXPECT_FALSE(select->Logic().PasswordAccepted());
            gtk_entry_set_text(GTK_ENTRY(select->PasswordEntry()), "secret");
            gui_events::Click(select->ConfirmButton());
            gui_wait::Settle();
            EXPECT_TRUE(select->Logic().PasswordAccepted());
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(select->InfoBox()));
            EXPECT_TRUE(GTK_WIDGET_IS_SENSITIVE(wizard->NextButton()));
            // Cancel on the select page ends the run, so RunDlg returns.
            gui_events::Click(wizard->CancelButton());
            gui_wait::Settle();
        },
        30000);
    wizard->SetCurrentPage(0);
    wizard->RunDlg();
    EXPECT_TRUE(answerer.Answered());
    EXPECT_FALSE(answerer.TimedOut());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].second.find("The password is incorrect!"), std::string::npos);
    delete wizard;
}

TEST_F(CheckWizardGuiTest, YesToTheCancelQuestionDisablesCancelUntilTheCheckerStops)
{
    // Forty running steps give time to click Cancel before the state 4 end arrives.
    for (int i = 0; i < 40; ++i)
        tasque->checkTimeline.push_back(Step(0, 2, uint32_t(i)));
    tasque->checkTimeline.push_back(Step(0, 4, 40));
    BoxResponder boxes;
    boxes.responses["Question"] = DLG_RESULT_OK;
    boxes.responses["Information"] = DLG_RESULT_OK;
    CChkImgWizard* wizard = new CChkImgWizard(nullptr, tasque);
    bool cancelSensitiveAfterYes = true;
    ModalDialogAnswerer answerer(
        [&](GtkDialog*) {
            auto* select = static_cast<CSelectVolumePage*>(wizard->GetPageObject(0));
            gtk_entry_set_text(GTK_ENTRY(select->FileNameEntry()), image.c_str());
            gui_wait::Settle();
            // Records whether Cancel was still sensitive when the final box opened, which is after
            // Yes was given to the question.
            boxes.before["Information"] = [&](GtkWidget*) {
                cancelSensitiveAfterYes = wizard->CancelButton() && GTK_WIDGET_IS_SENSITIVE(wizard->CancelButton());
            };
            // Whatever happens on the way, the wizard is ended below: the checker's
            // script ends cancelled.
            EXPECT_TRUE(NextTo(wizard, 1));
            EXPECT_TRUE(NextTo(wizard, 2));
            // The click is sent only once the button is mapped; an earlier click could be lost.
            EXPECT_TRUE(gui_wait::Until([&] { return GTK_WIDGET_MAPPED(wizard->CancelButton()); }));
            gui_events::Click(wizard->CancelButton());
            EXPECT_TRUE(gui_wait::Until([&] { return Ended(wizard); }, 20000));
        },
        30000);
    wizard->SetCurrentPage(0);
    wizard->RunDlg();
    EXPECT_FALSE(answerer.TimedOut());
    EXPECT_EQ(tasque->CountOf(TasqueOp::CheckUserCancel), 1u);
    // Yes must disable Cancel until the checker reports the cancel, so a second question cannot be
    // opened.
    EXPECT_FALSE(cancelSensitiveAfterYes);
    ASSERT_EQ(boxes.seen.size(), 2u);
    // The question comes first, then the checker's cancelled end.
    EXPECT_NE(boxes.seen[0].second.find("Are you sure you want to cancel this operation?"), std::string::npos);
    EXPECT_NE(boxes.seen[1].second.find("Image check is canceled."), std::string::npos);
    delete wizard;
}

// The wizard deletes its pages before its window, which holds their widgets until it
// is destroyed: a widget of a deleted page that still emits a signal in that time
// (here the path entry's text changed) must not call the page (valgrind and
// AddressSanitizer see such a call read freed memory).
TEST_F(CheckWizardGuiTest, APageDeletedBeforeItsWindowIsNeverCalledAgain)
{
    // The page is built alone inside a bare window with a recording frame, so the window, not a
    // wizard, holds its widgets.
    RecordingChkImgWizard frame;
    ChkImgRunState run;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* page = new CSelectVolumePage(&frame, run, tasque);
    // Kept before the delete, because the page's accessors cannot be used afterwards.
    GtkWidget* entry = page->FileNameEntry();
    gtk_container_add(GTK_CONTAINER(window), page->GetPage());
    ASSERT_TRUE(ShowAndSettle(window));
    delete page;
    // Emits the entry's changed signal on a deleted page. Passing means no call reached the page,
    // which is seen as no crash or memory error report.
    gtk_entry_set_text(GTK_ENTRY(entry), image.c_str());
    gtk_widget_queue_draw(window);
    gui_wait::Settle();
    gtk_widget_destroy(window);
}
