// The restore wizard opened from the console's launcher, as a new user meets it: the
// device scan, then the pages walked with real clicks and keys under Xvfb over the
// real command channel, device manager and restore engine, restoring volumes of a
// set the backup engine wrote onto a disk image made by sfdisk, mkfs.fat and mkntfs.
// The set's path is put into the file name entry (the user cannot type there; the
// browser fills it). The results are judged by fsck.fat, ntfsfix, mtools, ntfscat and
// sfdisk.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "CDeviceList.h"
#include "CDisplayInfoPage.h"
#include "CEditPartitionPage.h"
#include "COperationLauncher.h"
#include "CReadImageFilePartitionPage.h"
#include "CRestoreVolListCtrl.h"
#include "CLogWriter.h"
#include "CRestoreWizardDialog.h"
#include "CSelectImageFilePage.h"
#include "CSelectTargetPartitionPage.h"
#include "CSpinBtn.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "BackupRunner.h"
#include "CommandOutput.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "DLG_RESULT.h"
#include "ITasque.h"
#include "LauncherWalkSteps.h"
#include "RecoveryEnv.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

// The lines of a text view that lie wholly or partly outside what it shows now.
std::string LinesBelowTheFold(GtkWidget* view)
{
    GdkRectangle shown;
    gtk_text_view_get_visible_rect(GTK_TEXT_VIEW(view), &shown);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    std::string below;
    GtkTextIter line;
    gtk_text_buffer_get_start_iter(buffer, &line);
    do {
        int y = 0, height = 0;
        gtk_text_view_get_line_yrange(GTK_TEXT_VIEW(view), &line, &y, &height);
        GtkTextIter end = line;
        if (!gtk_text_iter_ends_line(&end))
            gtk_text_iter_forward_to_line_end(&end);
        gchar* text = gtk_text_buffer_get_text(buffer, &line, &end, FALSE);
        if (y < shown.y || y + height > shown.y + shown.height)
            below += std::string(text) + "\n";
        g_free(text);
    } while (gtk_text_iter_forward_line(&line));
    return below;
}

struct Walk {
    std::string setFile;
    uint64_t sourceStart = 0; // the stored volume, by its partition's first sector
    uint64_t targetAt = 0;    // the target row: a partition's first sector or inside free space
    std::string typedMB;      // the size typed on the edit page; empty keeps it
};

struct WalkResult {
    std::vector<std::string> refusals; // warning boxes met on the way
    std::string resultTitle, resultText;
    std::string summary;  // the summary page's text
    std::string summaryBelowTheFold; // the summary's lines a user must scroll to, as first shown
    double sizeShown = 0; // the edit page's size after typing, in MB
    std::string stuck;
    std::string log; // the console's log of a walk that stopped short
};

class RestoreLauncherWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        set_ = new ImageSet(BackUpFixture("restore-launcher-walk-set"));
        // A set of the fixture's FAT16 volume alone: large enough beside what it uses to
        // be restored smaller by more than a cylinder.
        fat16Set_ = new ImageSet;
        fat16Set_->folder = MakeWorkFolder("restore-launcher-walk-fat16");
        BackupRequest request;
        request.imagePath = Wide(fat16Set_->folder + "/set.rvd");
        request.partitions = {BackupDisk::Get().fat16.index};
        EXPECT_EQ(0u, RunBackup(request).last.Result);
        fat16Set_->files = FilesIn(fat16Set_->folder);
        ASSERT_FALSE(fat16Set_->files.empty());
        fat16Set_->firstFile = Wide(fat16Set_->folder + "/" + fat16Set_->files[0]);
    }
    static void TearDownTestSuite()
    {
        delete set_;
        delete fat16Set_;
        set_ = fat16Set_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }


    // A fresh target disk in its own folder: a copy of the walk's target fixture, or
    // an empty image; named as disk 1 beside the backup fixture disk.
    std::string Target(const std::string& name, bool empty)
    {
        const std::string folder = MakeWorkFolder(name);
        const std::string target = folder + "/target.img";
        if (empty)
            EXPECT_EQ(0, std::system(("truncate -s 76M '" + target + "'").c_str()));
        else
            EXPECT_TRUE(CopyWalkTarget(target));
        NameDisks({BackupDisk::Get().Path(), target});
        return target;
    }

    // The whole walk from the launcher to the wizard's end.
    WalkResult Run(const Walk& walk)
    {
        WalkResult result;
        auto refusal = [&result] {
            GtkWidget* box = VisibleDialog("Warning");
            if (box == nullptr)
                return false;
            result.refusals.push_back(MessageText(box));
            ClickDialogResponse(box, DLG_RESULT_OK);
            return true;
        };
        std::vector<CloneGuiStep> steps = StepsToTheModePage(walk.setFile, walk.sourceStart, walk.targetAt);
        const std::vector<CloneGuiStep> rest = {
            // A refusal box runs inside the click; it is answered and the walk ends there.
            {"mode page", [&] { return refusal() || On(RESTORE_PAGE_RESTORE_MODE); },
             [] {
                 if (On(RESTORE_PAGE_RESTORE_MODE))
                     PressNext();
             }},
            {"edit page", [] { return On(RESTORE_PAGE_EDIT_PARTITION) && GTK_WIDGET_MAPPED(EditPage()->Spin(1)->GetSpinWidget()); },
             [&walk, &result] {
                 if (!walk.typedMB.empty())
                     TypeInto(EditPage()->Spin(1)->GetSpinWidget(), walk.typedMB);
                 result.sizeShown = EditPage()->Spin(1)->GetValue();
                 PressNext();
             }},
            {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); },
             [] { PressNext(); }},
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); },
             [&result] {
                 auto* page = static_cast<CDisplayInfoPage*>(W()->GetPageObject(RESTORE_PAGE_SUMMARY));
                 result.summary = page->Summary().Text();
                 result.summaryBelowTheFold = LinesBelowTheFold(page->Summary().GetTextView());
                 PressNext();
             }},
        };
        steps.insert(steps.end(), rest.begin(), rest.end());
        const std::vector<CloneGuiStep> end = StepsToTheEnd(result.resultTitle, result.resultText);
        steps.insert(steps.end(), end.begin(), end.end());
        CLogWriter::StartCapture();
        CloneGuiDriver driver(std::move(steps), 60000);
        COperationLauncher::Instance().StartRestore(window);
        result.stuck = driver.Stuck();
        if (!result.stuck.empty())
            for (const std::string& line : CLogWriter::Captured())
                result.log += line + "\n";
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        return result;
    }

    static ImageSet* set_;
    static ImageSet* fat16Set_;
};

ImageSet* RestoreLauncherWalk::set_ = nullptr;
ImageSet* RestoreLauncherWalk::fat16Set_ = nullptr;

std::string SetFile(const ImageSet& set) { return std::string(set.firstFile.begin(), set.firstFile.end()); }

} // namespace

// Formatted partitions of a disk-image file are no running system: a FAT and an NTFS
// volume each go onto the partition of their kind, which keeps its place and size.
TEST_F(RestoreLauncherWalk, VolumesGoOntoExistingFatAndNtfsPartitions)
{
    const BackupDisk& disk = BackupDisk::Get();
    const struct Case {
        const char* what;
        FixturePartition partition;
        bool ntfs;
    } cases[] = {
        {"FAT32 onto the FAT32 partition", disk.fat32, false},
        {"NTFS onto the NTFS partition", disk.ntfs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = Target(std::string("restore-walk-onto-") + (c.ntfs ? "ntfs" : "fat"), false);
        const std::vector<TableRow> before = TableOf(target);
        Walk walk;
        walk.setFile = SetFile(*set_);
        walk.sourceStart = c.partition.start;
        walk.targetAt = c.partition.start;
        const WalkResult result = Run(walk);
        EXPECT_EQ(std::vector<std::string>{}, result.refusals);
        EXPECT_EQ("", result.stuck) << result.log;
        EXPECT_EQ("Succeed", result.resultTitle) << result.resultText;

        // The restored partition takes the chosen one's place, and the free space just in
        // front of it when there is some; every other partition stays as it was.
        const std::vector<TableRow> after = TableOf(target);
        ASSERT_EQ(before.size(), after.size()) << Sh("sfdisk --dump '" + target + "'");
        const TableRow* made = nullptr;
        for (size_t i = 0; i < after.size(); ++i) {
            if (before[i].start != c.partition.start) {
                EXPECT_EQ(before[i].start, after[i].start) << i;
                EXPECT_EQ(before[i].size, after[i].size) << i;
                continue;
            }
            made = &after[i];
            EXPECT_LE(after[i].start, before[i].start);
            EXPECT_GT(after[i].start, i == 0 ? 0 : before[i - 1].start + before[i - 1].size - 1);
            EXPECT_GE(after[i].size, c.partition.sectors) << "the partition holds the whole volume";
        }
        ASSERT_NE(nullptr, made) << Sh("sfdisk --dump '" + target + "'");
        const std::string folder = target.substr(0, target.rfind('/'));
        const std::string restored = CutSectors(target, made->start, made->size, folder + "/restored.vol");
        const std::string original = CutSectors(disk.Path(), c.partition.start, c.partition.sectors, folder + "/original.vol");
        if (c.ntfs)
            ExpectSameNtfsFiles(restored, original);
        else
            ExpectSameFatFiles(restored, original);
    }
}

// Volumes onto free space: the NTFS one at its own size onto an empty disk, and at a
// size typed on the edit page larger than its own; the FAT16 one (16 MB of 2 KiB
// clusters, under 2 MB used) and the FAT32 one (34 MB of 512-byte clusters) typed
// below the smallest partition of their FAT type: the page refuses the typed size and
// shows the smallest it lays out on a cylinder, before anything is written. Each
// partition holds a volume the checkers accept, of the size the page showed (the page
// lays partitions out on cylinders of 7.8 MB and shows what it lays out), with the
// same files.
TEST_F(RestoreLauncherWalk, VolumesOntoFreeSpaceAtTheirOwnAndAtTypedSizes)
{
    const BackupDisk& disk = BackupDisk::Get();
    const double cylinderMB = 16065 / 2048.0;
    const struct Case {
        const char* what;
        bool emptyDisk;
        FixturePartition BackupDisk::*source;
        uint64_t at;
        std::string typedMB; // empty: the size the page offers
        double wantMB;       // the size the page shows after typing
    } cases[] = {
        {"NTFS at its own size at the start of an empty disk", true, &BackupDisk::ntfs, 2048, "", 0},
        {"NTFS at a typed larger size", false, &BackupDisk::ntfs, 120000, "40", 40},
        {"FAT16 typed below the smallest FAT16 partition", false, &BackupDisk::fat16, 120000, "7", 2 * cylinderMB},
        {"FAT32 typed below the smallest FAT32 partition", false, &BackupDisk::fat32, 120000, "30", 5 * cylinderMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ntfs = c.source == &BackupDisk::ntfs;
        const FixturePartition& source = disk.*c.source;
        const std::string target = Target("restore-walk-free-" + std::to_string(&c - cases), c.emptyDisk);
        const size_t rowsBefore = TableOf(target).size();
        Walk walk;
        walk.setFile = SetFile(c.source == &BackupDisk::fat16 ? *fat16Set_ : *set_);
        walk.sourceStart = source.start;
        walk.targetAt = c.at;
        walk.typedMB = c.typedMB;
        const WalkResult result = Run(walk);
        EXPECT_EQ(std::vector<std::string>{}, result.refusals);
        EXPECT_EQ("", result.stuck) << result.log;
        EXPECT_EQ("Succeed", result.resultTitle) << result.resultText;
        if (!c.typedMB.empty()) {
            EXPECT_NEAR(c.wantMB, result.sizeShown, cylinderMB / 2) << "the typed size, or the smallest of its FAT type, on a cylinder";
        }

        const std::vector<TableRow> after = TableOf(target);
        ASSERT_EQ(rowsBefore + 1, after.size()) << Sh("sfdisk --dump '" + target + "'");
        const TableRow& made = after.back();
        if (c.typedMB.empty())
            EXPECT_GE(made.size, source.sectors) << "the partition holds the whole volume";
        else
            EXPECT_EQ(result.sizeShown, made.size / 2048.0) << "the size the page showed";
        const std::string folder = target.substr(0, target.rfind('/'));
        const std::string restored = CutSectors(target, made.start, made.size, folder + "/restored.vol");
        const std::string original = CutSectors(disk.Path(), source.start, source.sectors, folder + "/original.vol");
        if (ntfs) {
            EXPECT_EQ(7u, made.type);
            ExpectSameNtfsFiles(restored, original);
        } else {
            ExpectSameFatFiles(restored, original);
        }
    }
}

// The demo's FAT32 volume onto the partition of the demo's second disk that holds
// DEMODATA (16 MiB of FAT16 with README.TXT): the summary says that partition is
// overwritten, with its label, file system and size as the disk holds them, before
// the restore replaces it.
TEST_F(RestoreLauncherWalk, TheSummaryNamesThePartitionARestoreOverwrites)
{
    const std::string demo = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(demo.empty());
    const std::string folder = MakeWorkFolder("restore-walk-overwrite");
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + demo + "' '" + target + "'").c_str()));
    NameDisks({BackupDisk::Get().Path(), target});
    const std::vector<TableRow> before = TableOf(target);
    ASSERT_EQ(1u, before.size());
    ASSERT_EQ(2048u, before[0].start);
    // What the outside tools say the partition holds.
    const std::string volume = CutSectors(target, before[0].start, before[0].size, folder + "/demodata.vol");
    ASSERT_NE(std::string::npos, Sh("mdir -i '" + volume + "' ::").find("README")) << "the fixture's file";
    ASSERT_NE(std::string::npos, Sh("mlabel -s -i '" + volume + "' ::").find("DEMODATA"));

    Walk walk;
    walk.setFile = SetFile(*set_);
    walk.sourceStart = BackupDisk::Get().fat32.start;
    walk.targetAt = before[0].start;
    const WalkResult result = Run(walk);
    EXPECT_EQ(std::vector<std::string>{}, result.refusals);
    ASSERT_EQ("", result.stuck) << result.log;
    EXPECT_EQ("Succeed", result.resultTitle) << result.resultText;

    const size_t overwritten = result.summary.find(" Partition overwritten");
    ASSERT_NE(std::string::npos, overwritten) << result.summary;
    const std::string named = result.summary.substr(overwritten);
    EXPECT_NE(std::string::npos, named.find("        Hard disk:  Disk 2")) << named;
    // The whole summary is seen without scrolling: the partition overwritten above all.
    EXPECT_EQ("", result.summaryBelowTheFold);
    EXPECT_NE(std::string::npos, named.find("     Volume label:  DEMODATA")) << named;
    EXPECT_NE(std::string::npos, named.find("      File system:  FAT16")) << named;
    EXPECT_NE(std::string::npos, named.find("             Size:  " + GetFileSizeString(before[0].size * 512))) << named;
    EXPECT_NE(std::string::npos, named.find("16.00 MB")) << named;
    // And it was: the disk now holds the restored FAT32 volume where DEMODATA was.
    const std::vector<TableRow> after = TableOf(target);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(std::string::npos, Sh("mlabel -s -i '" +
                                    CutSectors(target, after[0].start, after[0].size, folder + "/after.vol") + "' ::")
                                     .find("DEMODATA"));
}

// Files that are no image set, chosen on the image page: an empty X.RVD and a copy of
// a set's file cut in half. The box names the file and says what is wrong with it,
// nothing of drive letters. Then the set itself: its size is printed as every page
// prints one, and the image panel fits its pane without a sideways scroll.
TEST_F(RestoreLauncherWalk, TheImagePageSaysWhatIsWrongWithAChosenFileAndPrintsSizesAsEveryPage)
{
    const std::string folder = MakeWorkFolder("restore-walk-texts");
    const std::string empty = folder + "/X.RVD";
    const std::string cut = folder + "/DEMO.RVD";
    const std::string whole = SetFile(*set_);
    ASSERT_EQ(0, std::system((": > '" + empty + "'").c_str()));
    ASSERT_EQ(0, std::system(("head -c $(( $(stat -c %s '" + whole + "') / 2 )) '" + whole + "' > '" + cut + "'").c_str()));
    NameDisks({BackupDisk::Get().Path()});

    std::vector<std::string> notes;
    std::string sizeLine;
    double panelUpper = 0, panelPage = 0;
    // The path goes into the entry once the step has returned: the box it brings runs
    // in the main loop, where the walk's next step answers it.
    const auto putLater = [](const std::string& path) {
        auto* text = new std::string(path);
        g_timeout_add(
            150,
            +[](gpointer data) -> gboolean {
                auto* path = static_cast<std::string*>(data);
                if (W() != nullptr)
                    gtk_entry_set_text(GTK_ENTRY(static_cast<CSelectImageFilePage*>(
                                                     W()->GetPageObject(RESTORE_PAGE_IMAGE))
                                                     ->GetFileNameEntry()),
                                       path->c_str());
                delete path;
                return FALSE;
            },
            text);
    };
    // A box is answered, and the next path given only once it is gone, as a user can.
    const auto note = [] { return VisibleDialog("Note") != nullptr; };
    const auto answer = [&notes] {
        GtkWidget* box = VisibleDialog("Note");
        notes.push_back(MessageText(box));
        ClickDialogResponse(box, DLG_RESULT_OK);
    };
    const auto noNote = [] { return VisibleDialog("Note") == nullptr; };
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { putLater(empty); }},
        {"the empty file's box", note, answer},
        {"its box gone", noNote, [&] { putLater(cut); }},
        {"the cut file's box", note, answer},
        {"that box gone", noNote, [&] { putLater(whole); }},
        {"the set shown", [] { return Sensitive(Next()); },
         [&] {
             gui_wait::Settle(200);
             auto* page = static_cast<CSelectImageFilePage*>(W()->GetPageObject(RESTORE_PAGE_IMAGE));
             sizeLine = gtk_label_get_text(GTK_LABEL(page->GetDateSizeLabel()));
             GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(page->GetPanelPane()));
             panelUpper = h->upper;
             panelPage = h->page_size;
             SaveArtifact(W()->GetDlg(), "restore-image-page-texts.png");
             gui_events::Click(W()->GetCancelButton());
         }},
    };
    CloneGuiDriver driver(std::move(steps), 60000);
    COperationLauncher::Instance().StartRestore(window);
    ASSERT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W());

    ASSERT_EQ(2u, notes.size());
    EXPECT_NE(std::string::npos, notes[0].find("The file X.RVD is empty: it is not an image set.")) << notes[0];
    EXPECT_NE(std::string::npos,
              notes[1].find("The newest file of this image set, DEMO.RVD, was never finished or was cut short"))
        << notes[1];
    for (const std::string& note : notes)
        EXPECT_EQ(std::string::npos, note.find("drive letter")) << note;
    struct stat status {};
    ASSERT_EQ(0, stat(whole.c_str(), &status));
    EXPECT_NE(std::string::npos, sizeLine.find("Size:" + GetFileSizeString(status.st_size))) << sizeLine;
    EXPECT_LE(panelUpper, panelPage) << "the image panel is wider than its pane";
}
