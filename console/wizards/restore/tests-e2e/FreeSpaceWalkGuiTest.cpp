// The demo's set restored into the free space of a disk with an extended partition,
// from the console's launcher with real clicks under Xvfb: the disk's extended
// partition holds two logical FAT32 partitions (one 2,048 sectors after its extended
// boot record, one 63 after its own) and 28 MiB free behind them; about 90 MiB lie
// free after it. A volume goes into the free space inside as a logical partition and
// into the free space after as a primary one, as the partition type page offers and
// says; the FAT32 volume, larger than the space inside, is not offered that space.
// Judged by sfdisk --dump (the chain read back, the new partition where the page
// said), fsck.fat -n, ntfsfix -n, the files, and the hashes of every other disk and
// of the logical partitions that were there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BackupRunner.h"
#include "CDeviceList.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "CSelectRestoreModePage.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "ControlPlacement.h"
#include "DLG_RESULT.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "LauncherWalkSteps.h"
#include "RestorePagePosition.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

// The fixture disk's places (extended-free-space-disk.sh).
constexpr uint64_t kExtendedFirst = 2048;
constexpr uint64_t kExtendedLast = 225342;
constexpr FixturePartition kLogicalOne{4096, 81920};
constexpr FixturePartition kLogicalTwo{86079, 81920};
constexpr uint64_t kInsideFirst = 167999; // free to the extended partition's end
constexpr uint64_t kAfterFirst = 225343;  // free to the disk's end
constexpr uint64_t kDiskLast = 409599;
// The demo set's volumes by their partitions' first sectors on the demo's first disk.
constexpr FixturePartition kDemoFat32{2048, 81920};
constexpr FixturePartition kDemoNtfs{83968, 98304};

// A row of sfdisk --dump with its partition number (5 and up: logical).
struct NumberedRow {
    int number = 0;
    TableRow row;
};

std::vector<NumberedRow> NumberedTableOf(const std::string& disk)
{
    std::vector<NumberedRow> rows;
    const std::vector<TableRow> table = TableOf(disk);
    const std::string dump = CommandOutput("sfdisk --dump '" + disk + "' 2>/dev/null");
    size_t i = 0;
    for (size_t at = 0; at < dump.size() && i < table.size();) {
        const size_t nl = dump.find('\n', at);
        const std::string line = dump.substr(at, nl - at);
        at = nl == std::string::npos ? dump.size() : nl + 1;
        const size_t colon = line.find(" : start=");
        if (line.compare(0, disk.size(), disk) != 0 || colon == std::string::npos)
            continue;
        rows.push_back({std::atoi(line.substr(disk.size(), colon - disk.size()).c_str()), table[i++]});
    }
    return rows;
}

std::string Sha(const std::string& path) { return CommandOutput("sha256sum < '" + path + "'"); }

struct ModePageSeen {
    bool active = false, primary = false, logical = false; // sensitive
    RestoreKind chosen = RestoreKind::Active;
    std::string note;
    std::vector<std::string> placementFaults; // controls cut off or outside the window
};

class FreeSpaceWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        demoDisk_ = new std::string(MakeFixtureImage("demo/demo-disk-0.sh", "demo-disk-0.img"));
        setFile_ = new std::string(MakeWorkFolder("free-space-walk-set") + "/DEMO.RVD");
        // The demo's own set, made by the demo's script in a process of its own.
        ASSERT_EQ(0, std::system(("bash '" RVD_FIXTURE_SCRIPTS "/demo/demo-set.sh' '" BACKUP_TOOL_FILE "' '" +
                                  *demoDisk_ + "' '" + *setFile_ + "' >/dev/null 2>&1")
                                     .c_str()));
    }
    static void TearDownTestSuite()
    {
        delete demoDisk_;
        delete setFile_;
        demoDisk_ = setFile_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        LauncherWalkTest::SetUp();
        folder = MakeWorkFolder("free-space-walk");
        const std::string fixture = MakeFixtureImage("restore/extended-free-space-disk.sh", "extended-free-space.img");
        ASSERT_FALSE(fixture.empty());
        first = folder + "/demo-disk.img";
        target = folder + "/target.img";
        other = folder + "/other.img";
        for (const auto& copy : {std::make_pair(*demoDisk_, first), std::make_pair(fixture, target),
                                 std::make_pair(*demoDisk_, other)})
            ASSERT_EQ(0, std::system(("cp --sparse=always '" + copy.first + "' '" + copy.second + "'").c_str()));
        NameDisks({first, target, other});
        firstSha = Sha(first);
        otherSha = Sha(other);
        tableBefore = NumberedTableOf(target);
        ASSERT_EQ(3u, tableBefore.size()) << CommandOutput("sfdisk --dump '" + target + "'");
        ASSERT_EQ(kExtendedFirst, tableBefore[0].row.start);
        logicalOneMd5 = SectorsMd5(target, kLogicalOne.start, kLogicalOne.sectors);
        logicalTwoMd5 = SectorsMd5(target, kLogicalTwo.start, kLogicalTwo.sectors);
    }

    // The walk from the launcher: the volume into the free space holding targetAt, the
    // sizes the pages offer kept. before runs as a step on the target page first.
    std::string Walk(uint64_t volumeStart, uint64_t targetAt, ModePageSeen& mode, std::string& resultTitle,
                     std::string& resultText, const CloneGuiStep& before = CloneGuiStep())
    {
        std::vector<CloneGuiStep> steps = StepsToTheModePage(*setFile_, volumeStart, targetAt);
        if (before.act)
            steps.insert(steps.begin() + 4, before);
        std::string error;
        const std::vector<CloneGuiStep> rest = {
            {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
             [&mode] {
                 gui_wait::Settle(100);
                 auto* page = static_cast<CSelectRestoreModePage*>(W()->GetPageObject(RESTORE_PAGE_RESTORE_MODE));
                 mode.active = Sensitive(page->GetRadio(RestoreKind::Active));
                 mode.primary = Sensitive(page->GetRadio(RestoreKind::Primary));
                 mode.logical = Sensitive(page->GetRadio(RestoreKind::Logical));
                 mode.chosen = page->Kind();
                 if (GTK_WIDGET_MAPPED(page->NoteLabel()))
                     mode.note = gtk_label_get_text(GTK_LABEL(page->NoteLabel()));
                 mode.placementFaults = ControlPlacementFaults(W()->GetDlg());
                 SaveArtifact(W()->GetDlg(), "free-space-walk-mode-page.png");
                 PressNext();
             }},
            // The layout refused shows its box inside the click; the wizard ends after it.
            {"edit page",
             [] {
                 return VisibleDialog("Error") != nullptr ||
                        (On(RESTORE_PAGE_EDIT_PARTITION) && Sensitive(Next()) && GTK_WIDGET_MAPPED(W()->GetDlg()));
             },
             [&error] {
                 if (GtkWidget* box = VisibleDialog("Error")) {
                     error = MessageText(box);
                     ClickDialogResponse(box, DLG_RESULT_OK);
                     return;
                 }
                 PressNext();
             }},
            {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); },
             [] { PressNext(); }},
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); }, [] { PressNext(); }},
        };
        steps.insert(steps.end(), rest.begin(), rest.end());
        const std::vector<CloneGuiStep> end = StepsToTheEnd(resultTitle, resultText);
        steps.insert(steps.end(), end.begin(), end.end());
        const std::string stuck = WalkTheRestoreWizard(window, std::move(steps), 60000);
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        return error.empty() ? stuck : "the layout was refused: " + error;
    }

    // The partition the restore made: the one row the table did not have before. Every
    // other row (the extended partition, its logicals) is where it was.
    NumberedRow MadeRow()
    {
        const std::vector<NumberedRow> after = NumberedTableOf(target);
        const std::string dump = CommandOutput("sfdisk --dump '" + target + "'");
        EXPECT_EQ(tableBefore.size() + 1, after.size()) << dump;
        NumberedRow made;
        for (const NumberedRow& r : after) {
            bool old = false;
            for (const NumberedRow& b : tableBefore)
                if (b.number == r.number && b.row.start == r.row.start && b.row.size == r.row.size &&
                    b.row.type == r.row.type)
                    old = true;
            if (!old)
                made = r;
        }
        EXPECT_NE(0, made.number) << dump;
        return made;
    }

    // What must hold after any of the walks: the two logicals keep every byte and pass
    // fsck.fat, and the other disks are as they were.
    void ExpectTheRestUntouched()
    {
        EXPECT_EQ(logicalOneMd5, SectorsMd5(target, kLogicalOne.start, kLogicalOne.sectors));
        EXPECT_EQ(logicalTwoMd5, SectorsMd5(target, kLogicalTwo.start, kLogicalTwo.sectors));
        for (const FixturePartition& p : {kLogicalOne, kLogicalTwo}) {
            const std::string volume = CutSectors(target, p.start, p.sectors, folder + "/logical.vol");
            EXPECT_EQ(0, std::system(("fsck.fat -n '" + volume + "' >/dev/null 2>&1").c_str()))
                << CommandOutput("fsck.fat -n '" + volume + "' 2>&1");
        }
        EXPECT_EQ(firstSha, Sha(first)) << "the disk the set was made of";
        EXPECT_EQ(otherSha, Sha(other)) << "the third disk";
    }

    // The walk's result: the restore succeeded, the page offered only the kind the
    // table allows there (and said why), and the new partition of that kind lies in
    // first..last holding the source's volume; everything else is untouched.
    void ExpectRestoredAs(RestoreKind kind, const ModePageSeen& mode, const std::string& title,
                          const std::string& text, uint64_t first, uint64_t last, const FixturePartition& source,
                          bool ntfs)
    {
        const bool logical = kind == RestoreKind::Logical;
        EXPECT_EQ("Succeed", title) << text;
        EXPECT_EQ(kind, mode.chosen);
        EXPECT_EQ(!logical, mode.primary);
        EXPECT_EQ(logical, mode.logical);
        EXPECT_NE(std::string::npos,
                  mode.note.find(logical ? "inside the disk's extended partition" : "one extended partition"))
            << mode.note;
        EXPECT_EQ(std::vector<std::string>{}, mode.placementFaults);
        const NumberedRow made = MadeRow();
        EXPECT_EQ(logical, made.number >= 5) << made.number;
        EXPECT_GE(made.row.start, first);
        EXPECT_LE(made.row.start + made.row.size - 1, last);
        ExpectSameVolume(made, source, ntfs);
        ExpectTheRestUntouched();
    }

    void ExpectSameVolume(const NumberedRow& made, const FixturePartition& source, bool ntfs)
    {
        const std::string restored = CutSectors(target, made.row.start, made.row.size, folder + "/restored.vol");
        const std::string original = CutSectors(*demoDisk_, source.start, source.sectors, folder + "/original.vol");
        if (ntfs)
            ExpectSameNtfsFiles(restored, original);
        else
            ExpectSameFatFiles(restored, original);
    }

    static std::string* demoDisk_;
    static std::string* setFile_;
    std::string folder, first, target, other;
    std::string firstSha, otherSha, logicalOneMd5, logicalTwoMd5;
    std::vector<NumberedRow> tableBefore;
};

std::string* FreeSpaceWalk::demoDisk_ = nullptr;
std::string* FreeSpaceWalk::setFile_ = nullptr;

} // namespace

// The NTFS volume into the 28 MiB inside the extended partition: only Logical is
// offered, the page says why, and the new logical partition lies in that space, the
// chain read back with the two logicals where they were.
TEST_F(FreeSpaceWalk, NtfsGoesIntoTheFreeSpaceInsideTheExtendedPartitionAsALogical)
{
    ModePageSeen mode;
    std::string title, text;
    ASSERT_EQ("", Walk(kDemoNtfs.start, kInsideFirst + 1000, mode, title, text));
    EXPECT_FALSE(mode.active);
    ExpectRestoredAs(RestoreKind::Logical, mode, title, text, kInsideFirst + 1, kExtendedLast, kDemoNtfs, true);
}

// The NTFS volume into the space after the extended partition: a primary partition
// there (Logical is not offered, and the page names the rule), the extended partition
// as it was.
TEST_F(FreeSpaceWalk, NtfsGoesIntoTheFreeSpaceAfterTheExtendedPartitionAsAPrimary)
{
    ModePageSeen mode;
    std::string title, text;
    ASSERT_EQ("", Walk(kDemoNtfs.start, kAfterFirst + 1000, mode, title, text));
    ExpectRestoredAs(RestoreKind::Primary, mode, title, text, kAfterFirst, kDiskLast, kDemoNtfs, true);
}

// The FAT32 volume (33.47 MB at least, the smallest FAT32 partition) on the same
// disk: the 28 MiB inside the extended partition is greyed, as the page says
// too-small places are, and a click on it chooses nothing; the free-space rows say
// where a new partition goes (Logical inside, Primary after). Then into the space
// after the extended partition.
TEST_F(FreeSpaceWalk, Fat32IsNotOfferedTheSpaceInsideAndGoesIntoTheSpaceAfter)
{
    bool insideShown = false, insideDisabled = false, afterDisabled = true, insideChosen = true, nextOn = true;
    std::string insideKind, afterKind;
    const CloneGuiStep greyed = {
        "the space inside greyed",
        [] { return On(RESTORE_PAGE_TARGET_PARTITION) && Found(TargetRow(1, kInsideFirst)) && Found(TargetRow(1, kAfterFirst)); },
        [&] {
            gui_wait::Settle(100);
            GtkWidget* view = TargetList()->GetDeviceListWidget();
            const TargetRowState insideRow = TargetRowStateAt(1, kInsideFirst, true);
            insideShown = insideRow.shown;
            insideDisabled = insideRow.disabled;
            afterDisabled = TargetRowStateAt(1, kAfterFirst, true).disabled;
            GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
            for (const auto& at : {std::make_pair(kInsideFirst, &insideKind), std::make_pair(kAfterFirst, &afterKind)}) {
                GtkTreePath* path = TargetRow(1, at.first);
                GtkTreeIter iter;
                gchar* text = nullptr;
                if (gtk_tree_model_get_iter(model, &iter, path))
                    gtk_tree_model_get(model, &iter, CDeviceList::COL_PRILOG, &text, -1);
                *at.second = text != nullptr ? text : "";
                g_free(text);
                gtk_tree_path_free(path);
            }
            GtkTreePath* inside = TargetRow(1, kInsideFirst);
            ClickRow(view, inside);
            gui_wait::Settle(200);
            insideChosen =
                gtk_tree_selection_path_is_selected(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), inside) != FALSE;
            gtk_tree_path_free(inside);
            nextOn = Sensitive(Next());
            SaveArtifact(W()->GetDlg(), "free-space-walk-fat32-target-page.png");
        }};
    ModePageSeen mode;
    std::string title, text;
    const std::string stuck = Walk(kDemoFat32.start, kAfterFirst + 1000, mode, title, text, greyed);
    EXPECT_TRUE(insideShown);
    EXPECT_TRUE(insideDisabled) << "the 28 MiB inside the extended partition is offered to FAT32";
    EXPECT_FALSE(insideChosen) << "a click chose the 28 MiB space";
    EXPECT_FALSE(nextOn) << "Next is on after the 28 MiB space was clicked";
    EXPECT_FALSE(afterDisabled) << "the space after the extended partition is offered";
    EXPECT_EQ("Logical", insideKind);
    EXPECT_EQ("Primary", afterKind);

    ASSERT_EQ("", stuck);
    ExpectRestoredAs(RestoreKind::Primary, mode, title, text, kAfterFirst, kDiskLast, kDemoFat32, false);
}
