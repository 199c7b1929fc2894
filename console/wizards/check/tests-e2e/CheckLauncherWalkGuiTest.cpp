// The check wizard opened from the console's launcher, with real input under Xvfb
// over the real command channel, checker and container: the set's path put into the
// path entry (the user cannot type there; the browser fills it), then real clicks on
// Next and Proceed and on the result box's button, and the wizard gone with its
// clean-up scripts run.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BackupDisk.h"
#include "CChkImgWizard.h"
#include "CConsoleOperationDialogs.h"
#include "CExploreCtrl.h"
#include "COperationLauncher.h"
#include "CUpdateInfoDlg.h"
#include "ChannelFixture.h"
#include "DamagedSetCopy.h"
#include "EnvScriptsInBackground.h"
#include "EnvTestRoot.h"
#include "ExplorerRowClicks.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "KilledBackup.h"
#include "ModalDialogAnswerer.h"
#include "RecordingEnvCommandRunner.h"
#include "SlowedSetReads.h"
#include "TitledDialogWatcher.h"
#include "VessmarRescan.h"
#include "WidgetSearch.h"
#include "vessmar/IVessmarModule.h"

namespace {

IVessmarModule* NoDeviceManager()
{
    return OpenModuleT<IVessmarModule>("RvdNoSuchDeviceManager");
}

std::string LabelsOf(GtkWidget* widget)
{
    std::string text;
    FindWidget(widget, [&](GtkWidget* w) {
        if (GTK_IS_LABEL(w))
            text += gtk_label_get_text(GTK_LABEL(w));
        return false;
    });
    return text;
}

// Clicks the box's first button; the box's text.
std::string ClickFirstButton(GtkDialog* box)
{
    const std::string text = LabelsOf(box->vbox);
    GList* buttons = gtk_container_get_children(GTK_CONTAINER(box->action_area));
    if (buttons != nullptr)
        gui_events::Click(GTK_WIDGET(buttons->data));
    g_list_free(buttons);
    return text;
}

// Types text, one key press a character (lower-case letters, digits and '-').
void Type(const std::string& text)
{
    for (const char c : text) {
        gui_events::TapKey(static_cast<unsigned char>(c));
        gui_wait::Pump();
    }
    gui_wait::Settle();
}

// In the password box of the wizard: a wrong password typed and confirmed (its box
// answered and its text kept), then the right one.
void GivePassword(GtkWidget* window, const std::string& password, std::string* wrongText)
{
    GtkWidget* entry = FindWidget(window, [](GtkWidget* w) {
        return GTK_IS_ENTRY(w) && !gtk_entry_get_visibility(GTK_ENTRY(w)) && GTK_WIDGET_VISIBLE(w);
    });
    GtkWidget* confirm = ButtonLabelled(window, "C_onfirm");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, confirm);
    for (const std::string& typed : {password + "x", password}) {
        gui_events::Focus(window);
        gui_events::Click(entry);
        gui_wait::Settle();
        Type(typed);
        EXPECT_EQ(typed, gtk_entry_get_text(GTK_ENTRY(entry)));
        // The wrong one's box runs inside the click, answered from a timer of its own.
        TitledDialogWatcher boxes;
        boxes.AnswerTitled("Error", [&](GtkDialog* box) { *wrongText = ClickFirstButton(box); });
        gui_events::Click(confirm);
        gui_wait::Settle(200);
    }
}

// In the wizard: the set's path put into the "File name" entry (the one that takes a
// path of up to 512 characters), its volumes listed, and Next to the summary.
void ToTheSummary(GtkWidget* window, const std::string& path)
{
    GtkWidget* entry = FindWidget(window, [](GtkWidget* w) {
        return GTK_IS_ENTRY(w) && gtk_entry_get_max_length(GTK_ENTRY(w)) == 512;
    });
    GtkWidget* next = ButtonLabelled(window, "_Next>");
    ASSERT_NE(nullptr, entry);
    ASSERT_NE(nullptr, next);
    gtk_entry_set_text(GTK_ENTRY(entry), path.c_str());
    ASSERT_TRUE(gui_wait::Until([&] { return GTK_WIDGET_IS_SENSITIVE(next); }, 20000));
    gui_events::Click(next);
    gui_wait::Settle();
}

class CheckLauncherWalkGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The launcher's device scan ends at its first tick without a device manager.
        SetVessmarOpener(NoDeviceManager);
        parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        ASSERT_TRUE(ShowAndSettle(parent));
        root.Write("/mnt/volinfo", "");
    }
    void TearDown() override
    {
        SetVessmarOpener(nullptr);
        GuiTest::TearDown();
    }
    bool Ran(const std::string& script) const
    {
        for (const auto& run : runner.runs)
            if (run == std::vector<std::string>{root.Root() + script})
                return true;
        return false;
    }

    EnvTestRoot root;
    RecordingEnvCommandRunner runner;
    GtkWidget* parent = nullptr;
};

} // namespace

TEST_F(CheckLauncherWalkGuiTest, SetsPutIntoThePathEntryAreCheckedToTheirResultBoxes)
{
    const ImageSet clean = BackUpFixture("check-launcher-clean");
    const ImageSet locked = BackUpFixture("check-launcher-locked", L"geheim-42");
    ASSERT_EQ(1u, clean.files.size());
    ASSERT_EQ(1u, locked.files.size());
    // One byte flipped in a stored block of the second volume.
    const std::string damaged = CopySet(clean.folder, "check-launcher-damaged") + "/" + clean.files[0];
    const StoredBlockPlace place = LocateStoredBlock(damaged, 1);
    ASSERT_GT(place.stored, 0u);
    ASSERT_NO_FATAL_FAILURE(FlipByte(damaged, place.filePos + place.stored / 2));

    // A damaged copy under another name in a folder that also holds the untouched
    // original: the copy's own bytes are what is checked.
    const std::string beside = CopySet(clean.folder, "check-launcher-beside");
    const std::string besideCopy = beside + "/DAMAGED-" + clean.files[0];
    ASSERT_EQ(0, std::system(("cp '" + beside + "/" + clean.files[0] + "' '" + besideCopy + "'").c_str()));
    const StoredBlockPlace besidePlace = LocateStoredBlock(besideCopy, 1);
    ASSERT_GT(besidePlace.stored, 0u);
    ASSERT_NO_FATAL_FAILURE(FlipByte(besideCopy, besidePlace.filePos + besidePlace.stored / 2));

    // A copy to which another backup is appending a version right now: the backup
    // tool, stopped alive 2 MiB into its new file, holds the set.
    const std::string inUse = CopySet(clean.folder, "check-launcher-in-use");
    const BackupDisk& disk = BackupDisk::Get();
    const int writer = StopBackupToolAt(
        {BACKUP_TOOL_FILE, disk.Path(),
         {"--append", "--level", "0", "--all-sectors", inUse + "/" + clean.files[0], "0:" + std::to_string(disk.fat16.index)}},
        STOP_AT_BYTES_FILE, "set1.RVD", 2u << 20);
    ASSERT_GT(writer, 0);
    struct KilledAtTheEnd {
        int pid;
        ~KilledAtTheEnd()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } writerEnds{writer};

    const std::string succeeded = "Succeed in checking backup image!";
    const struct Case {
        const char* what;
        std::string path;
        std::string password; // typed after a wrong one; empty for an open set
        std::string title;    // of the result box
        bool passes;
        std::string damagedFile;    // the file a failure's box names as damaged
        const char* says = nullptr; // part of the result box's text
    } cases[] = {
        {"a clean set", clean.folder + "/" + clean.files[0], "", "Information", true, ""},
        {"a copy damaged in its second volume", damaged, "", "Error", false, clean.files[0]},
        {"a damaged copy beside its original", besideCopy, "", "Error", false, "DAMAGED-" + clean.files[0]},
        {"a protected set", locked.folder + "/" + locked.files[0], "geheim-42", "Information", true, ""},
        {"a set another backup is writing", inUse + "/" + clean.files[0], "", "Error", false, "",
         "The image set is in use"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        runner.runs.clear();
        TitledDialogWatcher watcher;
        bool walked = false, proceeded = false;
        std::string wrongPasswordText;
        const auto walk = [&](GtkWidget* window) {
            // The "File name" entry: the one that takes a path of up to 512 characters.
            GtkWidget* entry = FindWidget(window, [](GtkWidget* w) {
                return GTK_IS_ENTRY(w) && gtk_entry_get_max_length(GTK_ENTRY(w)) == 512;
            });
            GtkWidget* next = ButtonLabelled(window, "_Next>");
            ASSERT_NE(nullptr, entry);
            ASSERT_NE(nullptr, next);
            EXPECT_FALSE(GTK_WIDGET_IS_SENSITIVE(next));
            gtk_entry_set_text(GTK_ENTRY(entry), k.path.c_str());
            gui_wait::Settle();
            if (!k.password.empty()) {
                ASSERT_NO_FATAL_FAILURE(GivePassword(window, k.password, &wrongPasswordText));
            }
            // The set's volumes are listed and ticked: Next goes on to the summary.
            ASSERT_TRUE(gui_wait::Until([&] { return GTK_WIDGET_IS_SENSITIVE(next); }, 20000));
            gui_events::Click(next);
            gui_wait::Settle();
            GtkWidget* proceed = ButtonLabelled(window, "_Proceed");
            ASSERT_NE(nullptr, proceed);
            gui_events::Click(proceed);
            gui_wait::Settle();
            proceeded = true;
        };
        watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) {
            // Seen again once the result box has gone, on its way out: walked once only.
            if (walked)
                return;
            walked = true;
            walk(GTK_WIDGET(dialog));
            // A walk that stopped short leaves the wizard by its Cancel button.
            GtkWidget* cancel = ButtonLabelled(GTK_WIDGET(dialog), "_Cancel");
            if (!proceeded && cancel != nullptr)
                gui_events::Click(cancel);
        });
        std::string resultText;
        watcher.AnswerTitled(k.title, [&](GtkDialog* box) { resultText = ClickFirstButton(box); });
        CConsoleOperationDialogs dialogs;
        COperationLauncher launcher(&dialogs);
        launcher.StartCheckImage(parent);
        gui_wait::Settle();

        EXPECT_TRUE(proceeded);
        ASSERT_GE(watcher.seen.size(), 3u);
        EXPECT_EQ((std::vector<std::string>{CUpdateInfoDlg::kTitle, CChkImgWizard::kTitle, k.title}),
                  std::vector<std::string>(watcher.seen.begin(), watcher.seen.begin() + 3));
        if (k.passes) {
            EXPECT_NE(std::string::npos, resultText.find(succeeded)) << resultText;
        } else {
            EXPECT_EQ(std::string::npos, resultText.find(succeeded)) << resultText;
            EXPECT_GT(resultText.size(), 8u) << "the checker's code has a text";
            if (!k.damagedFile.empty()) {
                EXPECT_NE(std::string::npos, resultText.find("The image file " + k.damagedFile + " is damaged"))
                    << resultText;
            }
        }
        if (k.says != nullptr) {
            EXPECT_NE(std::string::npos, resultText.find(k.says)) << resultText;
        }
        if (!k.password.empty()) {
            EXPECT_NE(std::string::npos, wrongPasswordText.find("The password is incorrect!")) << wrongPasswordText;
        }
        EXPECT_EQ(nullptr, ModalDialogAnswerer::FindModalDialog()) << "the wizard stayed on screen";
        EXPECT_TRUE(Ran("/mnt/umnt"));
        EXPECT_TRUE(Ran("/mnt/umwp"));
    }
}

// The clean-up scripts after the result box, as slow stand-ins: the console keeps
// drawing while they run, and its window takes no click until they have ended.
TEST_F(CheckLauncherWalkGuiTest, TheCleanUpScriptsRunWithoutFreezingTheConsoleOrTakingItsInput)
{
    const ImageSet clean = BackUpFixture("check-launcher-slow-cleanup");
    ASSERT_EQ(1u, clean.files.size());
    // The real runner: each script marks its start and end around a second's sleep.
    SetEnvCommandRunner(nullptr);
    for (const std::string name : {"umnt", "umwp"}) {
        root.Write("/mnt/" + name, "#!/bin/sh\ntouch \"$RVD_ENV_ROOT/" + name + ".began\"\nsleep 1\ntouch \"$RVD_ENV_ROOT/" +
                                       name + ".ended\"\n");
        ASSERT_EQ(0, chmod((root.Root() + "/mnt/" + name).c_str(), 0755));
    }
    const auto exists = [&](const std::string& name) { return access((root.Root() + "/" + name).c_str(), F_OK) == 0; };

    // The console's window: a button a stray click could reach.
    GtkWidget* button = gtk_button_new_with_label("behind the wizard");
    gtk_container_add(GTK_CONTAINER(parent), button);
    gtk_widget_show(button);
    int clicks = 0;
    g_signal_connect_swapped(button, "clicked", G_CALLBACK(+[](int* n) { ++*n; }), &clicks);
    gui_wait::Settle();

    // The main loop's longest pause from the result box's OK on.
    gint64 last = 0, longestGap = 0;
    bool sawWaitWhileRunning = false;
    struct Ticks {
        gint64* last;
        gint64* longest;
        bool* sawWait;
        GtkWidget* window;
    } ticks{&last, &longestGap, &sawWaitWhileRunning, parent};
    // Started at the result box: a timer running earlier would keep the walk's waits
    // for a quiet moment from ever seeing one.
    guint timer = 0;
    const auto startTicks = [&] {
        timer = g_timeout_add(
        20,
        +[](gpointer data) -> gboolean {
            auto* t = static_cast<Ticks*>(data);
            const gint64 now = g_get_monotonic_time();
            if (*t->last != 0 && now - *t->last > *t->longest)
                *t->longest = now - *t->last;
            if (*t->last != 0)
                *t->last = now;
            if (EnvScriptsRunning() && !GTK_WIDGET_SENSITIVE(t->window))
                *t->sawWait = true;
            return TRUE;
        },
        &ticks);
    };

    TitledDialogWatcher watcher;
    bool walked = false;
    bool proceeded = false;
    const auto walk = [&](GtkWidget* window) {
        ASSERT_NO_FATAL_FAILURE(ToTheSummary(window, clean.folder + "/" + clean.files[0]));
        GtkWidget* proceed = ButtonLabelled(window, "_Proceed");
        ASSERT_NE(nullptr, proceed);
        gui_events::Click(proceed);
        gui_wait::Settle();
        proceeded = true;
    };
    watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) {
        if (walked)
            return;
        walked = true;
        walk(GTK_WIDGET(dialog));
        // A walk that stopped short leaves the wizard by its Cancel button.
        GtkWidget* cancel = ButtonLabelled(GTK_WIDGET(dialog), "_Cancel");
        if (!proceeded && cancel != nullptr)
            gui_events::Click(cancel);
    });
    watcher.AnswerTitled("Information", [&](GtkDialog* box) {
        last = g_get_monotonic_time(); // from the OK on
        startTicks();
        ClickFirstButton(box);
    });
    CConsoleOperationDialogs dialogs;
    COperationLauncher launcher(&dialogs);
    launcher.StartCheckImage(parent);

    // The wizard is gone and the scripts are still running: a click on the console's
    // window is not taken, and the window shows it waits.
    ASSERT_TRUE(proceeded);
    EXPECT_EQ(nullptr, ModalDialogAnswerer::FindModalDialog());
    EXPECT_FALSE(exists("umwp.ended")) << "the scripts ran before the console went on";
    EXPECT_FALSE(GTK_WIDGET_SENSITIVE(parent));
    GdkCursor* cursor = gdk_window_get_cursor(parent->window);
    EXPECT_TRUE(cursor != nullptr && gdk_cursor_get_cursor_type(cursor) == GDK_WATCH);
    gui_events::Click(button);
    gui_wait::Settle();
    EXPECT_EQ(0, clicks);

    ASSERT_TRUE(gui_wait::Until([&] { return exists("umwp.ended") && !EnvScriptsRunning(); }, 20000));
    gui_wait::Settle();
    if (timer != 0)
        g_source_remove(timer);
    EXPECT_TRUE(exists("umnt.ended"));
    EXPECT_TRUE(sawWaitWhileRunning);
    EXPECT_LT(longestGap, 700 * 1000) << "the main loop stood still while the scripts ran";
    EXPECT_TRUE(GTK_WIDGET_SENSITIVE(parent));
    EXPECT_EQ(nullptr, gdk_window_get_cursor(parent->window));
    gui_events::Click(button);
    gui_wait::Settle();
    EXPECT_EQ(1, clicks);
}

namespace {

// A visible dialog with this title, among every window of the process.
bool DialogShown(const char* title)
{
    bool shown = false;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr; it = it->next) {
        GtkWidget* w = GTK_WIDGET(it->data);
        const gchar* t = GTK_IS_DIALOG(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        if (t != nullptr && std::string(t) == title && GTK_WIDGET_VISIBLE(w) && gtk_widget_get_mapped(w))
            shown = true;
    }
    g_list_free(toplevels);
    return shown;
}

} // namespace

// Cancel pressed as the check starts, and its question left unanswered: the check
// ends while the question is up. The question goes before the result box comes, and
// the result is the check's own.
TEST_F(CheckLauncherWalkGuiTest, TheCancelQuestionLeftOpenIsClosedBeforeTheResultBox)
{
    const ImageSet clean = BackUpFixture("check-launcher-question");
    ASSERT_EQ(1u, clean.files.size());
    TitledDialogWatcher watcher;
    bool walked = false, asked = false;
    bool questionBehindResult = true;
    std::string resultText;
    watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) {
        if (walked)
            return;
        walked = true;
        GtkWidget* window = GTK_WIDGET(dialog);
        ASSERT_NO_FATAL_FAILURE(ToTheSummary(window, clean.folder + "/" + clean.files[0]));
        GtkWidget* proceed = ButtonLabelled(window, "_Proceed");
        GtkWidget* cancel = ButtonLabelled(window, "_Cancel");
        ASSERT_NE(nullptr, proceed);
        ASSERT_NE(nullptr, cancel);
        // Both clicks queued at once: Cancel reaches the page while the check runs, and
        // the question's own loop runs the page's polls until the check has ended. They
        // are handled once this answer has returned (the watcher answers no box while
        // one of its answers runs).
        gui_events::Click(proceed);
        gui_events::Click(cancel);
    });
    watcher.AnswerTitled("Question", [&](GtkDialog*) { asked = true; });
    watcher.AnswerTitled("Information", [&](GtkDialog* box) {
        questionBehindResult = DialogShown("Question");
        resultText = ClickFirstButton(box);
    });
    CConsoleOperationDialogs dialogs;
    COperationLauncher launcher(&dialogs);
    launcher.StartCheckImage(parent);
    gui_wait::Settle();

    EXPECT_TRUE(asked) << "the question never came up";
    ASSERT_GE(watcher.seen.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{CUpdateInfoDlg::kTitle, CChkImgWizard::kTitle, "Question", "Information"}),
              std::vector<std::string>(watcher.seen.begin(), watcher.seen.begin() + 4));
    EXPECT_FALSE(questionBehindResult) << "the cancel question stayed on screen behind the result";
    EXPECT_NE(std::string::npos, resultText.find("Succeed in checking backup image!")) << resultText;
    EXPECT_FALSE(DialogShown("Question"));
    EXPECT_EQ(nullptr, ModalDialogAnswerer::FindModalDialog()) << "the wizard stayed on screen";
}

namespace {

// The browser's tree in the wizard: the tree view whose first row is "My Computer".
GtkWidget* BrowserTree(GtkWidget* window)
{
    return FindWidget(window, [](GtkWidget* w) {
        if (!GTK_IS_TREE_VIEW(w))
            return false;
        GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(w));
        GtkTreeIter first;
        if (model == nullptr || !gtk_tree_model_get_iter_first(model, &first) ||
            gtk_tree_model_get_n_columns(model) <= CExploreCtrl::kColName)
            return false;
        gchar* name = nullptr;
        gtk_tree_model_get(model, &first, CExploreCtrl::kColName, &name, -1);
        const bool found = name != nullptr && std::string(name) == "My Computer";
        g_free(name);
        return found;
    });
}

// A click on the row's name, as a user points at it.
void ClickBrowserRow(GtkWidget* tree, GtkTreePath* path)
{
    ClickExplorerRow(tree, path);
    // Past the double-click time: the next click is one of its own.
    gui_wait::Settle(400, 1000);
}

} // namespace

// Files that are no image set, chosen in the browser: an empty X.RVD, a copy of a
// set's file cut in half, and a copy whose volume list was damaged (the last byte of
// its stream changed). The error box names the file and says what is wrong with it,
// nothing of drive letters nor of an invalid value, and Next stays off.
TEST_F(CheckLauncherWalkGuiTest, TheImagePageSaysWhatIsWrongWithAChosenFile)
{
    const ImageSet clean = BackUpFixture("check-launcher-texts");
    ASSERT_EQ(1u, clean.files.size());
    const std::string whole = clean.folder + "/" + clean.files[0];
    root.MakeFolders("/mnt/P1/sets");
    const std::string sets = root.Root() + "/mnt/P1/sets";
    ASSERT_EQ(0, std::system((": > '" + sets + "/X.RVD'").c_str()));
    ASSERT_EQ(0, std::system(("head -c $(( $(stat -c %s '" + whole + "') / 2 )) '" + whole + "' > '" + sets +
                              "/DEMO.RVD'").c_str()));
    ASSERT_EQ(0, std::system(("cp '" + whole + "' '" + sets + "/VOLS.RVD'").c_str()));
    const uint64_t volumeListEnd = VolumeListLastByte(sets + "/VOLS.RVD");
    ASSERT_GT(volumeListEnd, 0u);
    ASSERT_NO_FATAL_FAILURE(FlipByte(sets + "/VOLS.RVD", volumeListEnd));
    root.Write("/mnt/volinfo", "/dev/sda1 on " + root.Root() + "/mnt/P1 type vfat (ro) [SETS]\n");

    TitledDialogWatcher watcher;
    // The error boxes come while the walk (an answer of the first watcher) runs: a
    // watcher of their own answers them.
    TitledDialogWatcher errorWatcher;
    std::vector<std::string> errors;
    std::vector<bool> nextOn;
    bool walked = false;
    errorWatcher.AnswerTitled("Error", [&](GtkDialog* box) { errors.push_back(ClickFirstButton(box)); });
    watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) {
        if (walked)
            return;
        walked = true;
        GtkWidget* window = GTK_WIDGET(dialog);
        GtkWidget* tree = BrowserTree(window);
        ASSERT_NE(nullptr, tree);
        gui_events::Focus(window);
        for (const std::string folder : {"/mnt/P1", "/mnt/P1/sets"}) {
            GtkTreePath* row = nullptr;
            ASSERT_TRUE(
                gui_wait::Until([&] { return (row = ExplorerRow(tree, root.Root() + folder)) != nullptr; }, 5000));
            ClickBrowserRow(tree, row);
            gtk_tree_path_free(row);
            gui_events::TapKey(GDK_Right);
            gui_wait::Settle(200);
        }
        for (const char* name : {"X.RVD", "DEMO.RVD", "VOLS.RVD"}) {
            const size_t before = errors.size();
            GtkTreePath* row = nullptr;
            ASSERT_TRUE(
                gui_wait::Until([&] { return (row = ExplorerRow(tree, sets + "/" + name)) != nullptr; }, 5000));
            ClickBrowserRow(tree, row);
            gtk_tree_path_free(row);
            ASSERT_TRUE(gui_wait::Until([&] { return errors.size() > before; }, 10000)) << name;
            gui_wait::Settle(100);
            nextOn.push_back(GTK_WIDGET_IS_SENSITIVE(ButtonLabelled(window, "_Next>")) != FALSE);
        }
        GtkWidget* cancel = ButtonLabelled(window, "_Cancel");
        ASSERT_NE(nullptr, cancel);
        gui_events::Click(cancel);
    });
    CConsoleOperationDialogs dialogs;
    COperationLauncher launcher(&dialogs);
    launcher.StartCheckImage(parent);
    gui_wait::Settle();

    EXPECT_TRUE(walked);
    ASSERT_EQ(3u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("The file X.RVD is empty: it is not an image set.")) << errors[0];
    EXPECT_NE(std::string::npos,
              errors[1].find("The newest file of this image set, DEMO.RVD, was never finished or was cut short"))
        << errors[1];
    EXPECT_NE(std::string::npos, errors[2].find("The image file VOLS.RVD is damaged")) << errors[2];
    for (const std::string& text : errors) {
        EXPECT_EQ(std::string::npos, text.find("drive letter")) << text;
        EXPECT_EQ(std::string::npos, text.find("invalid value")) << text;
    }
    EXPECT_EQ(std::vector<bool>(3, false), nextOn) << "Next leads on from a file whose volumes cannot be read";
    EXPECT_EQ(nullptr, ModalDialogAnswerer::FindModalDialog()) << "the wizard stayed on screen";
}

namespace {

// The full path of the browser's highlighted row; empty when none is.
std::string HighlightedPath(GtkWidget* tree)
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), &model, &iter))
        return std::string();
    gchar* full = nullptr;
    gtk_tree_model_get(model, &iter, CExploreCtrl::kColFullPath, &full, -1);
    const std::string path = full != nullptr ? full : "";
    g_free(full);
    return path;
}

// The text of every text view in the window.
std::string TextViewsOf(GtkWidget* window)
{
    std::string text;
    FindWidget(window, [&](GtkWidget* w) {
        if (GTK_IS_TEXT_VIEW(w)) {
            GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w));
            GtkTextIter start, end;
            gtk_text_buffer_get_bounds(buffer, &start, &end);
            gchar* part = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
            text += part != nullptr ? part : "";
            g_free(part);
        }
        return false;
    });
    return text;
}

int NotebookPage(GtkWidget* window)
{
    GtkWidget* pages = FindWidget(window, [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w); });
    return pages != nullptr ? gtk_notebook_get_current_page(GTK_NOTEBOOK(pages)) : -1;
}

} // namespace

// Good sets and refused files (a lone file cut in half, one whose tail has a byte
// changed, one gone after the browser listed it) clicked in turn in the check image
// page's browser while every read of a set's file is held back, as on a slow machine;
// a set whose newest file was cut short by 1,000 bytes is one of the good ones (its
// finished version is checked). After each choice the browser highlights, the entry
// holds and the page names the same file; a refused one says what it is (a file cut
// short in the words every page uses) and leaves Next off, its key doing nothing; the
// summary after Next names the set chosen last.
TEST_F(CheckLauncherWalkGuiTest, TheChosenFileIsWhatThePageShowsAndNextTakesUnderSlowReads)
{
    const ImageSet clean = BackUpFixture("check-launcher-refused");
    ASSERT_EQ(1u, clean.files.size());
    const BackupDisk& disk = BackupDisk::Get();
    root.MakeFolders("/mnt/P1/sets");
    const std::string sets = root.Root() + "/mnt/P1/sets";
    const std::string whole = clean.folder + "/" + clean.files[0];
    const auto sh = [](const std::string& command) { return std::system(command.c_str()); };
    for (const char* name : {"GOOD.RVD", "APP.RVD", "DAMAGED.RVD", "GONE.RVD"})
        ASSERT_EQ(0, sh("cp '" + whole + "' '" + sets + "/" + name + "'"));
    ASSERT_EQ(0, RunBackupToolToItsEnd({BACKUP_TOOL_FILE, disk.Path(),
                                        {"--append", "--level", "0", sets + "/APP.RVD",
                                         "0:" + std::to_string(disk.fat16.index)}}));
    ASSERT_EQ(0, sh("truncate -s -1000 '" + sets + "/APP1.RVD'"));
    ASSERT_EQ(0, sh("head -c $(( $(stat -c %s '" + whole + "') / 2 )) '" + whole + "' > '" + sets + "/CUT.RVD'"));
    ASSERT_EQ(0, sh("printf '\\001' | dd of='" + sets + "/DAMAGED.RVD' bs=1 seek=$(( $(stat -c %s '" + whole +
                    "') - 40 )) conv=notrunc status=none"));
    root.Write("/mnt/volinfo", "/dev/sda1 on " + root.Root() + "/mnt/P1 type vfat (ro) [SETS]\n");

    struct Seen {
        std::string file, box, entry, highlighted;
        bool named = false, nextOn = false, stayedOnReturn = true;
    };
    const std::vector<std::string> order = {"GOOD.RVD", "CUT.RVD",     "GOOD.RVD", "APP1.RVD",
                                            "GONE.RVD", "DAMAGED.RVD", "GOOD.RVD"};
    const auto isRefused = [](const std::string& name) {
        return name == "CUT.RVD" || name == "GONE.RVD" || name == "DAMAGED.RVD";
    };
    std::vector<Seen> seen;
    std::vector<std::string> boxes;
    std::string summary;
    bool walked = false;
    TitledDialogWatcher watcher;
    TitledDialogWatcher errorWatcher;
    errorWatcher.AnswerTitled("Error", [&](GtkDialog* box) { boxes.push_back(ClickFirstButton(box)); });
    watcher.AnswerTitled(CChkImgWizard::kTitle, [&](GtkDialog* dialog) {
        if (walked)
            return;
        walked = true;
        GtkWidget* window = GTK_WIDGET(dialog);
        GtkWidget* tree = BrowserTree(window);
        GtkWidget* entry = FindWidget(window, [](GtkWidget* w) {
            return GTK_IS_ENTRY(w) && gtk_entry_get_max_length(GTK_ENTRY(w)) == 512;
        });
        GtkWidget* next = ButtonLabelled(window, "_Next>");
        ASSERT_NE(nullptr, tree);
        ASSERT_NE(nullptr, entry);
        ASSERT_NE(nullptr, next);
        gui_events::Focus(window);
        for (const std::string folder : {"/mnt/P1", "/mnt/P1/sets"}) {
            GtkTreePath* row = nullptr;
            ASSERT_TRUE(
                gui_wait::Until([&] { return (row = ExplorerRow(tree, root.Root() + folder)) != nullptr; }, 5000));
            ClickBrowserRow(tree, row);
            gtk_tree_path_free(row);
            gui_events::TapKey(GDK_Right);
            gui_wait::Settle(200, 400);
        }
        EXPECT_EQ(0, std::remove((sets + "/GONE.RVD").c_str())) << "gone once the browser lists it";
        for (const std::string& name : order) {
            const std::string path = sets + "/" + name;
            const size_t before = boxes.size();
            GtkTreePath* row = ExplorerRow(tree, path);
            ASSERT_NE(nullptr, row) << name;
            ClickBrowserRow(tree, row);
            gtk_tree_path_free(row);
            ASSERT_TRUE(gui_wait::Until(
                [&] {
                    return isRefused(name) ? boxes.size() > before
                                           : gtk_entry_get_text(GTK_ENTRY(entry)) == path && GTK_WIDGET_IS_SENSITIVE(next);
                },
                20000))
                << name;
            gui_wait::Settle(200, 400);
            Seen s;
            s.file = name;
            s.box = boxes.size() > before ? boxes.back() : "";
            s.entry = gtk_entry_get_text(GTK_ENTRY(entry));
            s.highlighted = HighlightedPath(tree);
            s.named = LabelsOf(window).find(name) != std::string::npos;
            s.nextOn = GTK_WIDGET_IS_SENSITIVE(next) != FALSE;
            if (isRefused(name)) {
                gui_events::Focus(window);
                gui_events::TapKey(GDK_Return);
                gui_wait::Settle(300, 500);
                s.stayedOnReturn = NotebookPage(window) == 0;
            }
            seen.push_back(s);
        }
        gui_events::Click(next);
        ASSERT_TRUE(gui_wait::Until([&] { return NotebookPage(window) == 1; }, 10000));
        gui_wait::Settle(200, 400);
        summary = TextViewsOf(window);
        GtkWidget* cancel = ButtonLabelled(window, "_Cancel");
        ASSERT_NE(nullptr, cancel);
        gui_events::Click(cancel);
    });
    {
        const SlowedSetReads slow(500);
        CConsoleOperationDialogs dialogs;
        COperationLauncher launcher(&dialogs);
        launcher.StartCheckImage(parent);
        gui_wait::Settle();
        EXPECT_GT(SlowedSetReads::Held(), 0u) << "the set's reads went through the slowed calls";
    }

    EXPECT_TRUE(walked);
    ASSERT_EQ(order.size(), seen.size());
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.file);
        const bool refused = isRefused(s.file);
        EXPECT_EQ(sets + "/" + s.file, s.entry);
        EXPECT_EQ(sets + "/" + s.file, s.highlighted);
        EXPECT_TRUE(s.named) << "the page names another file";
        EXPECT_EQ(!refused, s.nextOn);
        EXPECT_TRUE(s.stayedOnReturn);
        EXPECT_EQ(refused, !s.box.empty()) << s.box;
    }
    EXPECT_NE(std::string::npos,
              seen[1].box.find("The newest file of this image set, CUT.RVD, was never finished or was cut short"))
        << seen[1].box;
    EXPECT_NE(std::string::npos, seen[5].box.find("DAMAGED.RVD is damaged")) << seen[5].box;
    EXPECT_NE(std::string::npos, summary.find(sets + "/GOOD.RVD")) << summary;
    EXPECT_EQ(nullptr, ModalDialogAnswerer::FindModalDialog()) << "the wizard stayed on screen";
}
