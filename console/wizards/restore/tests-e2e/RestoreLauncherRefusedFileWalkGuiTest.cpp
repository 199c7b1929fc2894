// The restore wizard's image page from the console's launcher, with real clicks in
// its file browser while every read of a set's file is held back (as on a slow
// machine): good sets and refused files (one cut short, one damaged, one gone after
// the browser listed it) chosen in turn. After each choice the page shows, the browser
// highlights, the file name entry holds and the wizard's record names one and the
// same file; a refused file leaves Next off (its key does nothing), and the set chosen
// last is the one whose volumes the next page lists.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "CExploreCtrl.h"
#include "CLogWriter.h"
#include "COperationLauncher.h"
#include "CSelectImageFilePage.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "DLG_RESULT.h"
#include "EnvTestRoot.h"
#include "ExplorerRowClicks.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "KilledBackup.h"
#include "LauncherWalkSteps.h"
#include "SlowedSetReads.h"

namespace {

using namespace launcher_walk;

// What the page showed once a choice had settled.
struct ChoiceSeen {
    std::string file;     // the file clicked
    std::string box;      // the "Note" box it brought, empty for none
    std::string entry;    // the file name entry
    std::string selected; // the browser's highlighted row
    std::string named;    // the open-image box's file name
    std::string record;   // the image path the wizard's record holds
    std::string note;     // the line above the versions, when shown
    bool nextOn = false;
    bool stayedOnReturn = true; // Return (Next's key) left the wizard on the page
};

std::string SelectedBrowserPath()
{
    return ImagePage()->GetBrowser()->GetSelectedFullPath();
}

class RestoreLauncherRefusedFileWalk : public LauncherWalkTest {};

} // namespace

TEST_F(RestoreLauncherRefusedFileWalk, TheChosenFileIsWhatThePageShowsAndNextTakesUnderSlowReads)
{
    EnvTestRoot root;
    const ImageSet clean = BackUpFixture("restore-launcher-refused");
    ASSERT_EQ(1u, clean.files.size());
    const BackupDisk& disk = BackupDisk::Get();
    root.MakeFolders("/mnt/P1/sets");
    const std::string sets = root.Root() + "/mnt/P1/sets";
    const std::string whole = clean.folder + "/" + clean.files[0];
    const auto sh = [](const std::string& command) { return std::system(command.c_str()); };
    for (const char* name : {"GOOD.RVD", "APP.RVD", "DAMAGED.RVD", "GONE.RVD"})
        ASSERT_EQ(0, sh("cp '" + whole + "' '" + sets + "/" + name + "'"));
    // A second version appended to APP.RVD, its file then cut short by 1,000 bytes.
    ASSERT_EQ(0, RunBackupToolToItsEnd({BACKUP_TOOL_FILE, disk.Path(),
                                        {"--append", "--level", "0", sets + "/APP.RVD",
                                         "0:" + std::to_string(disk.fat16.index)}}));
    ASSERT_EQ(0, sh("truncate -s -1000 '" + sets + "/APP1.RVD'"));
    // A lone file cut in half, and one whose tail has a byte changed.
    ASSERT_EQ(0, sh("head -c $(( $(stat -c %s '" + whole + "') / 2 )) '" + whole + "' > '" + sets + "/CUT.RVD'"));
    ASSERT_EQ(0, sh("printf '\\001' | dd of='" + sets + "/DAMAGED.RVD' bs=1 seek=$(( $(stat -c %s '" + whole +
                    "') - 40 )) conv=notrunc status=none"));
    root.Write("/mnt/volinfo", "/dev/sda1 on " + root.Root() + "/mnt/P1 type vfat (ro) [SETS]\n");
    NameDisks({disk.Path()});

    const std::vector<std::string> order = {"GOOD.RVD", "CUT.RVD",     "GOOD.RVD", "APP1.RVD",
                                            "GONE.RVD", "DAMAGED.RVD", "GOOD.RVD"};
    std::vector<ChoiceSeen> seen;
    gint64 mark = 0;
    const auto since = [&mark](int ms) { return g_get_monotonic_time() - mark > gint64(ms) * 1000; };
    std::string recordOnVolumes;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] {
             GtkWidget* tree = ImagePage()->GetBrowser()->GetTreeView();
             for (const std::string folder : {"/mnt/P1", "/mnt/P1/sets"}) {
                 GtkTreePath* row = nullptr;
                 ASSERT_TRUE(
                     gui_wait::Until([&] { return (row = ExplorerRow(tree, root.Root() + folder)) != nullptr; }, 5000));
                 ClickExplorerRow(tree, row);
                 gtk_tree_path_free(row);
                 gui_wait::Settle(400, 1000);
                 gui_events::TapKey(GDK_Right);
                 gui_wait::Settle(200);
             }
             // Gone once the browser lists it, as a file deleted meanwhile.
             EXPECT_EQ(0, std::remove((sets + "/GONE.RVD").c_str()));
         }},
    };
    for (const std::string& name : order) {
        const bool refused = name == "CUT.RVD" || name == "GONE.RVD" || name == "DAMAGED.RVD";
        const std::string path = sets + "/" + name;
        steps.push_back({"click " + name, [] { return VisibleDialog("Note") == nullptr; },
                         [&, name, path] {
                             seen.emplace_back();
                             seen.back().file = name;
                             GtkWidget* tree = ImagePage()->GetBrowser()->GetTreeView();
                             GtkTreePath* row = ExplorerRow(tree, path);
                             ASSERT_NE(nullptr, row) << name;
                             ClickExplorerRow(tree, row);
                             gtk_tree_path_free(row);
                         }});
        // A refused file's box, answered; an open set's page once its name is entered.
        steps.push_back({"answer " + name,
                         [refused, path] {
                             return refused ? VisibleDialog("Note") != nullptr
                                            : gtk_entry_get_text(GTK_ENTRY(ImagePage()->GetFileNameEntry())) == path;
                         },
                         [&] {
                             if (GtkWidget* box = VisibleDialog("Note")) {
                                 seen.back().box = MessageText(box);
                                 ClickDialogResponse(box, DLG_RESULT_OK);
                             }
                             mark = g_get_monotonic_time();
                         }});
        steps.push_back({"judge " + name, [&] { return VisibleDialog("Note") == nullptr && since(300); },
                         [&, refused] {
                             ChoiceSeen& s = seen.back();
                             CSelectImageFilePage* page = ImagePage();
                             s.entry = gtk_entry_get_text(GTK_ENTRY(page->GetFileNameEntry()));
                             s.selected = SelectedBrowserPath();
                             s.named = gtk_label_get_text(GTK_LABEL(page->GetShortNameLabel()));
                             s.record = W()->GetParam()->szImagePath;
                             if (GTK_WIDGET_MAPPED(page->GetUnfinishedLabel()))
                                 s.note = gtk_label_get_text(GTK_LABEL(page->GetUnfinishedLabel()));
                             s.nextOn = Sensitive(Next());
                             // Next's key on a refused file: the wizard must not go on.
                             if (refused) {
                                 gui_events::Focus(W()->GetDlg());
                                 gui_events::TapKey(GDK_Return);
                             }
                             mark = g_get_monotonic_time();
                         }});
        steps.push_back({"after " + name, [&] { return since(300); },
                         [&] { seen.back().stayedOnReturn = On(RESTORE_PAGE_IMAGE); }});
    }
    steps.push_back({"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }});
    steps.push_back({"volumes of the set chosen",
                     [&] { return On(RESTORE_PAGE_IMAGE_PARTITION) && Found(VolumeRow(disk.ntfs.start)); },
                     [&] {
                         recordOnVolumes = W()->GetParam()->szImagePath;
                         gui_events::Click(W()->GetCancelButton());
                     }});

    std::string stuck;
    {
        const SlowedSetReads slow(2000);
        stuck = WalkTheRestoreWizard(window, std::move(steps), 30000);
        EXPECT_GT(SlowedSetReads::Held(), 0u) << "the set's reads went through the slowed calls";
    }
    ASSERT_EQ("", stuck);
    EXPECT_EQ(nullptr, W()) << "the wizard closed";
    ASSERT_EQ(order.size(), seen.size());
    for (const ChoiceSeen& s : seen) {
        SCOPED_TRACE(s.file);
        const bool refused = s.file == "CUT.RVD" || s.file == "GONE.RVD" || s.file == "DAMAGED.RVD";
        const std::string path = sets + "/" + s.file;
        // One file, wherever the page names it.
        EXPECT_EQ(path, s.selected);
        EXPECT_EQ(path, s.entry);
        EXPECT_EQ(path, s.record);
        EXPECT_EQ(s.file, s.named);
        EXPECT_EQ(!refused, s.nextOn);
        EXPECT_TRUE(s.stayedOnReturn);
        EXPECT_EQ(refused, !s.box.empty()) << s.box;
        if (s.file == "APP1.RVD") {
            EXPECT_EQ("The newest file of this image set, APP1.RVD, was never finished or was cut short: its backup "
                      "is not listed below.",
                      s.note);
        } else {
            EXPECT_EQ("", s.note) << "a line of another set";
        }
    }
    EXPECT_NE(std::string::npos, seen[1].box.find("The newest file of this image set, CUT.RVD, was never finished or "
                                                  "was cut short"))
        << seen[1].box;
    EXPECT_NE(std::string::npos, seen[5].box.find("DAMAGED.RVD is damaged")) << seen[5].box;
    EXPECT_EQ(sets + "/GOOD.RVD", recordOnVolumes) << "Next took the set chosen last";
}
