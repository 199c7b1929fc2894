// The partition edit page as a user changes the size of the partition to restore
// into: typing and Tab, typing and an arrow, the spin arrows clicked, the arrow keys,
// the bar's edges dragged. Each way is one walk from the console's launcher: the NTFS
// volume of a set the backup engine wrote goes into the 47 MB of free space behind the
// FAT16 partition of the demo's second disk. What the page shows then (before, size,
// after and the bar) must add up to the free space and stay inside the page's window;
// the summary page, the progress page and the partition table sfdisk reads after the
// restore must all say the size the page showed.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CDisplayInfoPage.h"
#include "CEditPartitionPage.h"
#include "CFinishProcessPage.h"
#include "CLogWriter.h"
#include "CMoveResizeDeviceBlock.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "CScriptedTasque.h"
#include "CSpinBtn.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "KSResult.h"
#include "LauncherWalkSteps.h"
#include "StripGeometry.h"
#include "WidgetSearch.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

// The demo's second disk: a 16 MiB FAT16 partition at 2048, then free space to the
// disk's end at 131,071.
constexpr uint64_t kFreeFirst = 34816;
constexpr uint64_t kFreeSectors = 131072 - kFreeFirst;

enum Field { kBefore = 0, kSize = 1, kAfter = 2 };

GtkWidget* SpinWidget(Field f) { return EditPage()->Spin(f)->GetSpinWidget(); }

// Clicks into a spin button's text, as a user does before typing or using the keys.
void FocusSpin(Field f)
{
    GtkWidget* spin = SpinWidget(f);
    for (int attempt = 0; attempt < 3 && !gtk_widget_has_focus(spin); ++attempt) {
        gui_events::MovePointerTo(spin, 10, spin->allocation.height / 2);
        gui_events::PressButton(1);
        gui_events::ReleaseButton(1);
        gui_wait::Until([&] { return gtk_widget_has_focus(spin) != FALSE; }, 2000);
    }
}

// Types text into a spin button that has the focus, over what it holds.
void TypeOver(Field f, const std::string& text)
{
    FocusSpin(f);
    gui_events::TapKey(GDK_End);
    for (int i = 0; i < 12; ++i)
        gui_events::TapKey(GDK_BackSpace);
    for (const char c : text)
        gui_events::TapKey(static_cast<unsigned char>(c));
    gui_wait::Settle();
}

void Key(unsigned keyval)
{
    gui_events::TapKey(keyval);
    gui_wait::Settle(100);
}

// One click on a spin button's up or down arrow (the right end of the field).
void ClickArrow(Field f, bool up)
{
    GtkWidget* spin = SpinWidget(f);
    const int h = spin->allocation.height;
    gui_events::MovePointerTo(spin, spin->allocation.width - 4, up ? h / 4 : h - h / 4);
    gui_wait::Settle(30);
    gui_events::PressButton(1);
    gui_events::ReleaseButton(1);
    // Past the double-click time: the next click is a click of its own.
    gui_wait::Settle(400, 1000);
}

// Drags a bar of the page's strip through the given offsets from where it was pressed,
// each reached in one jump of the pointer (a fast hand), and lets go at the last.
void JumpBar(bool right, const std::vector<int>& offsets)
{
    CMoveResizeDeviceBlock* block = EditPage()->Block();
    GtkWidget* bar = right ? block->GetRightBar() : block->GetLeftBar();
    const int y = bar->allocation.height / 2;
    gui_events::MovePointerTo(bar, bar->allocation.width / 2, y);
    gui_wait::Settle(30);
    gui_events::PressButton(1);
    gui_wait::Settle(30);
    const gui_events::RootPoint from = gui_events::ToRoot(bar, bar->allocation.width / 2, y);
    for (const int dx : offsets) {
        gui_events::MovePointer(gui_events::RootPoint{from.x + dx, from.y});
        gui_wait::Settle(30);
    }
    gui_events::ReleaseButton(1);
    gui_wait::Settle(100);
}

// Drags a bar of the page's strip sideways by dx pixels, in four steps, as a hand does.
void DragBar(bool right, int dx)
{
    JumpBar(right, {dx / 4, dx / 2, dx * 3 / 4, dx});
}

// What the page shows once the user is done.
struct Shown {
    double before = 0, size = 0, after = 0;
    StripWidths bar, barFromFields;
    std::string minimumLabel;
};

Shown ReadPage()
{
    Shown s;
    s.before = EditPage()->Spin(kBefore)->GetValue();
    s.size = EditPage()->Spin(kSize)->GetValue();
    s.after = EditPage()->Spin(kAfter)->GetValue();
    s.bar = EditPage()->Block()->Widths();
    s.barFromFields = StripWidthsFor(s.before, s.size, s.after, kStripMinimumMainWidth);
    s.minimumLabel = gtk_label_get_text(GTK_LABEL(EditPage()->MinimumLabel()));
    return s;
}

// The MB number of the last "Size:" line of a summary text ("30.07 MB"), -1 when none.
double SizeLineMB(const std::string& text)
{
    const size_t at = text.rfind("Size:");
    if (at == std::string::npos)
        return -1;
    const std::string rest = text.substr(at + 5);
    char* end = nullptr;
    const double value = std::strtod(rest.c_str(), &end);
    const std::string unit = std::string(end).substr(0, 3);
    if (unit == " KB")
        return value / 1024;
    if (unit == " GB")
        return value * 1024;
    return unit == " MB" ? value : -1;
}

enum class Change { Smaller, Larger, Moved };

struct Way {
    const char* what;
    std::function<void()> act;
    Change change; // of the partition's size against the one the page first offers
    // A drag of the right bar, once the partition fills the free space, that ends this
    // many pixels from where it began: the size follows the pointer there, held to the
    // page's smallest size. 0: not such a drag.
    int releasedAt = 0;
};

struct WalkOutcome {
    Shown first, shown;
    std::string summary, progress, resultTitle, resultText, stuck;
};

class EditPageSizeWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        set_ = new ImageSet(BackUpFixture("edit-page-size-walk-set"));
    }
    static void TearDownTestSuite()
    {
        delete set_;
        set_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }

    // index names the picture of the edit page saved after the change.
    WalkOutcome Run(const Way& way, size_t index)
    {
        WalkOutcome out;
        const uint64_t ntfsStart = BackupDisk::Get().ntfs.start;
        const std::string setFile(set_->firstFile.begin(), set_->firstFile.end());
        std::vector<CloneGuiStep> steps = StepsToTheModePage(setFile, ntfsStart, kFreeFirst);
        const std::vector<CloneGuiStep> rest = {
            {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); }, [] { PressNext(); }},
            {"edit page",
             [] {
                 return On(RESTORE_PAGE_EDIT_PARTITION) && GTK_WIDGET_MAPPED(SpinWidget(kSize)) &&
                        GTK_WIDGET_MAPPED(EditPage()->Block()->GetRightBar());
             },
             [&] {
                 gui_wait::Settle(100);
                 out.first = ReadPage();
                 way.act();
                 gui_wait::Settle(100);
                 out.shown = ReadPage();
                 SaveArtifact(W()->GetDlg(), "edit-page-size-walk-" + std::to_string(index) + ".png");
                 PressNext();
             }},
            {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); },
             [] { PressNext(); }},
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); },
             [&] {
                 out.summary = static_cast<CDisplayInfoPage*>(W()->GetPageObject(RESTORE_PAGE_SUMMARY))->Summary().Text();
                 PressNext();
             }},
        };
        steps.insert(steps.end(), rest.begin(), rest.end());
        const std::vector<CloneGuiStep> end = StepsToTheEnd(out.resultTitle, out.resultText, [&] {
            out.progress = static_cast<CFinishProcessPage*>(W()->GetPageObject(RESTORE_PAGE_PROGRESS))->Summary().Text();
        });
        steps.insert(steps.end(), end.begin(), end.end());
        CLogWriter::StartCapture();
        CloneGuiDriver driver(std::move(steps), 60000);
        COperationLauncher::Instance().StartRestore(window);
        out.stuck = driver.Stuck();
        if (!out.stuck.empty())
            for (const std::string& line : CLogWriter::Captured())
                out.stuck += "\n" + line;
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        return out;
    }

    // The walk of one way onto a fresh copy of the demo's second disk, judged.
    void WalkAndJudge(const Way& way, size_t index);

    static ImageSet* set_;
};

ImageSet* EditPageSizeWalk::set_ = nullptr;

void EditPageSizeWalk::WalkAndJudge(const Way& way, size_t index)
{
    const std::string disk = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(disk.empty());
    const double freeMB = kFreeSectors / 2048.0;
    SCOPED_TRACE(way.what);
    const std::string folder = MakeWorkFolder("edit-page-size-walk-" + std::to_string(index));
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk + "' '" + target + "'").c_str()));
    NameDisks({BackupDisk::Get().Path(), target});
    double pixelMB = 0;
    const Way measured{way.what, [&] {
                           pixelMB = EditPage()->Block()->GetSizeOfOnePix();
                           way.act();
                       },
                       way.change, way.releasedAt};
    const WalkOutcome out = Run(measured, index);
    ASSERT_EQ("", out.stuck);
    EXPECT_EQ("Succeed", out.resultTitle) << out.resultText;

    // The page: the three fields fill the free space, the bar is drawn from them,
    // the size changed the way the user asked and stays at the page's smallest size
    // or above.
    const Shown& s = out.shown;
    EXPECT_NEAR(freeMB, out.first.before + out.first.size + out.first.after, 1e-6);
    EXPECT_NEAR(freeMB, s.before + s.size + s.after, 1e-6) << s.before << " + " << s.size << " + " << s.after;
    EXPECT_NEAR(s.barFromFields.leftFree, s.bar.leftFree, 1);
    EXPECT_NEAR(s.barFromFields.main, s.bar.main, 1);
    EXPECT_NEAR(s.barFromFields.rightFree, s.bar.rightFree, 1);
    if (way.change == Change::Larger)
        EXPECT_GT(s.size, out.first.size + 1);
    else if (way.change == Change::Smaller)
        EXPECT_LT(s.size, out.first.size - 1);
    else
        EXPECT_GT(s.before, out.first.before + 1);
    const double minimumMB = std::strtod(s.minimumLabel.substr(s.minimumLabel.find(':') + 1).c_str(), nullptr);
    EXPECT_GT(minimumMB, 7) << s.minimumLabel;
    EXPECT_GE(s.size, minimumMB - 0.005) << s.minimumLabel;
    if (way.releasedAt != 0) {
        // Where the pointer was let go, from the whole free space, or the smallest size
        // when that lies below it, to the cylinder the page lays the partition out on.
        const double cylinderMB = 16065 / 2048.0;
        const double full = out.first.size + out.first.after;
        const double wanted = std::max(minimumMB, full + way.releasedAt * pixelMB);
        EXPECT_NEAR(wanted, s.size, cylinderMB)
            << "from " << full << " MB, " << pixelMB << " MB a pixel, smallest " << minimumMB << " MB";
    }

    // The summary and the progress page say that size, to their 0.01 MB.
    EXPECT_NEAR(s.size, SizeLineMB(out.summary), 0.006) << out.summary;
    EXPECT_NEAR(s.size, SizeLineMB(out.progress), 0.006) << out.progress;

    // The disk holds the partition the page showed, to the sector, and the volume.
    const std::vector<TableRow> rows = TableOf(target);
    const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
    ASSERT_EQ(2u, rows.size()) << dump;
    const TableRow& made = rows[1];
    EXPECT_EQ(kFreeFirst + std::llround(s.before * 2048), made.start) << dump;
    EXPECT_EQ(uint64_t(std::llround(s.size * 2048)), made.size) << dump;
    EXPECT_EQ(7u, made.type) << dump;
    const FixturePartition& source = BackupDisk::Get().ntfs;
    ExpectSameNtfsFiles(CutSectors(target, made.start, made.size, folder + "/restored.vol"),
                        CutSectors(BackupDisk::Get().Path(), source.start, source.sectors, folder + "/original.vol"));
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The bar's right edge moved in one jump of the pointer, or in a few long ones, as a
// fast hand moves it: the partition's size is the one where the pointer was let go.
TEST_F(EditPageSizeWalk, FastDragsOfTheBarEndWhereThePointerIsLetGo)
{
    // First one jump to the disk's end (past it: the partition fills the free space),
    // then the jumps back.
    const auto fromFull = [](std::vector<int> offsets) {
        return [offsets] {
            JumpBar(true, {400});
            JumpBar(true, offsets);
        };
    };
    const Way ways[] = {
        {"one jump 150 pixels left", fromFull({-150}), Change::Larger, -150},
        {"one jump 200 pixels left", fromFull({-200}), Change::Larger, -200},
        {"one jump 331 pixels left", fromFull({-331}), Change::Larger, -331},
        {"jumps of 51, 100 and 180 pixels left", fromFull({-51, -151, -331}), Change::Larger, -331},
        {"one jump 560 pixels left, past the smallest size", fromFull({-560}), Change::Smaller, -560},
    };
    for (const Way& way : ways)
        WalkAndJudge(way, 100 + (&way - ways));
}

TEST_F(EditPageSizeWalk, EveryWayOfChangingTheSizeRestoresTheSizeThePageShows)
{
    const Way ways[] = {
        {"30 typed, then Tab", [] { TypeOver(kSize, "30"); Key(GDK_Tab); }, Change::Larger},
        {"30 typed, then the down arrow clicked", [] { TypeOver(kSize, "30"); ClickArrow(kSize, false); },
         Change::Larger},
        {"15 typed, then the Down key (one step would go below the smallest size)",
         [] { TypeOver(kSize, "15"); Key(GDK_Down); }, Change::Smaller},
        {"the up arrow clicked once", [] { ClickArrow(kSize, true); }, Change::Larger},
        {"the up arrow clicked three times, then the down arrow once",
         [] {
             for (int i = 0; i < 3; ++i)
                 ClickArrow(kSize, true);
             ClickArrow(kSize, false);
         },
         Change::Larger},
        {"the Up key twice", [] { FocusSpin(kSize); Key(GDK_Up); Key(GDK_Up); }, Change::Larger},
        {"the down arrow clicked once", [] { ClickArrow(kSize, false); }, Change::Smaller},
        {"the after field typed smaller, then Tab (the partition moves)",
         [] { TypeOver(kAfter, "10"); Key(GDK_Tab); }, Change::Moved},
        {"the bar's right edge dragged right", [] { DragBar(true, 150); }, Change::Larger},
        {"the bar's right edge dragged left", [] { DragBar(true, -60); }, Change::Smaller},
        {"the bar's left edge dragged right", [] { DragBar(false, 60); }, Change::Smaller},
        {"30 typed, Tab, Next, then Back from the drive letter page",
         [] {
             TypeOver(kSize, "30");
             Key(GDK_Tab);
             PressNext();
             gui_wait::Until([] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); }, 10000);
             gui_events::Click(W()->GetBackButton());
             gui_wait::Until([] { return On(RESTORE_PAGE_EDIT_PARTITION) && GTK_WIDGET_MAPPED(SpinWidget(kSize)); },
                             10000);
         },
         Change::Larger},
    };
    for (const Way& way : ways)
        WalkAndJudge(way, &way - ways);
}

// Real command objects, recorded: what each call handed back from the real engines.
std::vector<std::unique_ptr<CScriptedTasque>> g_recorded;
ITasque* RecordingRealCommands()
{
    g_recorded.push_back(std::make_unique<CScriptedTasque>(CreateTasqueObj()));
    return g_recorded.back().get();
}

// The order of a refusal: the console queues the restore before it writes the target's
// table, so an item the engine refuses never changes the table. Here the disk stays
// present and writable, and the edit page asks for a partition larger than the volume
// (the NTFS resizer's road) while the resizer's tools cannot be found: the engine
// refuses the item when it is queued, the wizard says so, nothing runs, and the
// target's table (sfdisk --dump) and every byte of it (sha256) are as they were. A
// table written before the queueing call would show here as a new partition.
TEST_F(EditPageSizeWalk, ARestoreTheEngineRefusesToQueueLeavesTheWritableTargetsTableAsItWas)
{
    const std::string disk = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(disk.empty());
    const std::string folder = MakeWorkFolder("edit-page-refused");
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk + "' '" + target + "'").c_str()));
    NameDisks({BackupDisk::Get().Path(), target});
    ASSERT_EQ(0, access(target.c_str(), W_OK)) << "the target is writable";
    const std::string tableBefore = CommandOutput("sfdisk --dump '" + target + "'");
    const std::string hashBefore = CommandOutput("sha256sum < '" + target + "'");
    const std::string noTools = folder + "/no-tools";
    ASSERT_EQ(0, std::system(("mkdir -p '" + noTools + "'").c_str()));
    setenv("RVD_NTFS_TOOL_FOLDERS", noTools.c_str(), 1);
    CRestoreWizardDialog::SetCommandFactory(RecordingRealCommands);
    const WalkOutcome out = Run({"30 typed, then Tab", [] { TypeOver(kSize, "30"); Key(GDK_Tab); }, Change::Larger},
                                100);
    CRestoreWizardDialog::SetCommandFactory(nullptr);
    unsetenv("RVD_NTFS_TOOL_FOLDERS");
    EXPECT_EQ("", out.stuck);
    EXPECT_EQ("Error", out.resultTitle) << out.resultText;
    EXPECT_GT(out.shown.size, out.first.size + 1) << "a partition larger than the volume was asked for";
    ASSERT_FALSE(g_recorded.empty());
    const CScriptedTasque& commands = *g_recorded.back();
    const std::vector<TasqueCall> queued = commands.CallsOf(TasqueOp::AddRestore);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(5u, KSResultKind(queued.back().result)) << std::hex << queued.back().result
                                                      << ": the resizer's own code, tool missing";
    EXPECT_EQ(0u, commands.CountOf(TasqueOp::RestoreExecute)) << "nothing runs";
    EXPECT_EQ(tableBefore, CommandOutput("sfdisk --dump '" + target + "'"));
    EXPECT_EQ(hashBefore, CommandOutput("sha256sum < '" + target + "'")) << "the target is byte for byte as it was";
    g_recorded.clear();
}

// The demo's set of its first disk, onto a copy of that disk, as the demo offers it:
// the disk keeps 7.00 MB free behind its NTFS partition, enough for the NTFS volume's
// data, less than the smallest NTFS partition the edit page offers (7.84 MB). The
// target page does not offer that space (grey, a click chooses nothing, Next stays
// off) while the disk's 48 MB NTFS partition is offered; the wizard is left with
// Cancel and the disk stays byte for byte as it was.
TEST_F(EditPageSizeWalk, TheDemosSevenMegabyteSpaceIsNotOfferedToNtfs)
{
    constexpr uint64_t kSevenMBFirst = 182272; // to the disk's end at 196,607
    constexpr uint64_t kDemoNtfsFirst = 83968;
    const std::string disk = MakeFixtureImage("demo/demo-disk-0.sh", "demo-disk-0.img");
    ASSERT_FALSE(disk.empty());
    const std::string folder = MakeWorkFolder("edit-page-seven-mb");
    // The demo's own set, made by the demo's script in a process of its own.
    const std::string setFile = folder + "/sets/DEMO.RVD";
    ASSERT_EQ(0, std::system(("bash '" RVD_FIXTURE_SCRIPTS "/demo/demo-set.sh' '" BACKUP_TOOL_FILE "' '" + disk +
                              "' '" + setFile + "' >/dev/null 2>&1")
                                 .c_str()));
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk + "' '" + target + "'").c_str()));
    NameDisks({BackupDisk::Get().Path(), target});
    const std::string before = CommandOutput("sha256sum < '" + target + "'");
    std::vector<CloneGuiStep> steps = StepsToTheModePage(setFile, kDemoNtfsFirst, kSevenMBFirst);
    steps.resize(steps.size() - 2); // the target page is where this walk stays
    bool spaceShown = false, spaceDisabled = false, spaceChosen = true, partitionDisabled = true, nextAfter = true;
    steps.push_back(
        {"target page",
         [] {
             if (!On(RESTORE_PAGE_TARGET_PARTITION) || !Found(TargetRow(1, kSevenMBFirst)))
                 return false;
             GtkTreePath* path = TargetRow(1, kDemoNtfsFirst);
             const bool found = path != nullptr;
             gtk_tree_path_free(path);
             return found;
         },
         [&] {
             gui_wait::Settle(100);
             GtkWidget* view = TargetList()->GetDeviceListWidget();
             const TargetRowState spaceRow = TargetRowStateAt(1, kSevenMBFirst, true);
             spaceShown = spaceRow.shown;
             spaceDisabled = spaceRow.disabled;
             const TargetRowState partitionRow = TargetRowStateAt(1, kDemoNtfsFirst, false);
             partitionDisabled = !partitionRow.shown || partitionRow.disabled;
             GtkTreePath* space = TargetRow(1, kSevenMBFirst);
             ClickRow(view, space);
             gui_wait::Settle(200);
             spaceChosen = gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)),
                                                               space) != FALSE;
             gtk_tree_path_free(space);
             nextAfter = Sensitive(Next());
             SaveArtifact(W()->GetDlg(), "edit-page-seven-mb-not-offered.png");
             gui_events::Click(ButtonLabelled(W()->GetDlg(), "_Cancel"));
         }});
    CloneGuiDriver driver(std::move(steps), 60000);
    COperationLauncher::Instance().StartRestore(window);
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
    EXPECT_TRUE(spaceShown) << "the 7 MB space is listed";
    EXPECT_TRUE(spaceDisabled) << "the 7 MB space is offered to NTFS";
    EXPECT_FALSE(spaceChosen) << "a click chose the 7 MB space";
    EXPECT_FALSE(nextAfter) << "Next is on after the 7 MB space was clicked";
    EXPECT_FALSE(partitionDisabled) << "the 48 MB NTFS partition is offered";
    EXPECT_EQ(before, CommandOutput("sha256sum < '" + target + "'"));
}

} // namespace
