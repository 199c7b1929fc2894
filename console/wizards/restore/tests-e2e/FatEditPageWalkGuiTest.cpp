// The partition edit page with a FAT16 volume, as a user changes the size of the
// partition to restore into: a size typed far above the volume's own (its 2 KiB
// clusters cannot fill it), the spin arrows clicked (the page's cylinder steps), the
// arrow keys after a typed size, and a size above FAT16's largest partition (the page
// makes it a FAT32 one). Each way is one walk from the console's launcher: the FAT16
// volume of a set the backup engine wrote goes into the free space of a 6 GiB disk.
// The partition sfdisk reads afterwards is the size the page showed, and the restored
// volume passes fsck.fat -n, holds every file with its name, attributes and bytes and
// fills that partition, as FAT32 where the page made it a FAT32 one.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "BackupRunner.h"
#include "CDisplayInfoPage.h"
#include "CEditPartitionPage.h"
#include "CRestoreWizardDialog.h"
#include "CSelectRestoreModePage.h"
#include "CSpinBtn.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "FatFsInfoCheck.h"
#include "FatVolumeFit.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "LauncherWalkSteps.h"
#include "RecoveryEnv.h"
#include "WalkSupport.h"

namespace fat_edit_page_walk {

using namespace launcher_walk;

// The demo's second disk grown to 6 GiB: its 16 MiB FAT16 partition at 2048, then free
// space to the disk's end.
constexpr uint64_t kFreeFirst = 34816;
constexpr const char* kDiskSize = "6G";

GtkWidget* SizeSpin() { return EditPage()->Spin(1)->GetSpinWidget(); }

void Key(unsigned keyval)
{
    gui_events::TapKey(keyval);
    gui_wait::Settle(100);
}

void ClickUpArrow()
{
    GtkWidget* spin = SizeSpin();
    gui_events::MovePointerTo(spin, spin->allocation.width - 4, spin->allocation.height / 4);
    gui_wait::Settle(30);
    gui_events::PressButton(1);
    gui_events::ReleaseButton(1);
    gui_wait::Settle(400, 1000); // past the double-click time
}

struct Way {
    const char* what;
    std::function<void()> act;
    double atLeastMB; // the size the page must show at least
    bool fat32;       // the partition the page makes is a FAT32 one
    bool active = false; // "Active" chosen on the mode page
};

struct WalkOutcome {
    double firstSize = 0, size = 0;
    std::string minimumLabel;   // the edit page's, as first shown
    std::string changeText;     // the edit page's notes of what the restore changes, as left
    bool keepFat16Shown = false; // the one click that keeps FAT16 was offered
    std::string summary;
    std::string resultTitle, resultText, stuck;
};

std::string ShownText(GtkWidget* label)
{
    return GTK_WIDGET_VISIBLE(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
}

class FatEditPageWalk : public LauncherWalkTest {
protected:
    static void SetUpTestSuite()
    {
        LauncherWalkTest::SetUpTestSuite();
        NameDisks({BackupDisk::Get().Path()});
        folder_ = new std::string(MakeWorkFolder("fat-edit-page-walk-set"));
        BackupRequest request;
        request.imagePath = Wide(*folder_ + "/fat16.rvd");
        request.partitions = {BackupDisk::Get().fat16.index};
        const BackupOutcome outcome = RunBackup(request);
        ASSERT_EQ(0u, outcome.last.Result);
        setFile_ = new std::string(*folder_ + "/" + FilesIn(*folder_).front());
    }
    static void TearDownTestSuite()
    {
        delete setFile_;
        delete folder_;
        setFile_ = folder_ = nullptr;
        LauncherWalkTest::TearDownTestSuite();
    }

    // The walk restores the volume of setFile backed up from volumeStart (the fixture
    // disk's FAT16 volume unless said otherwise).
    WalkOutcome Run(const Way& way, const std::string& setFile = std::string(), uint64_t volumeStart = 0)
    {
        WalkOutcome out;
        std::vector<CloneGuiStep> steps =
            StepsToTheModePage(setFile.empty() ? *setFile_ : setFile,
                               volumeStart != 0 ? volumeStart : BackupDisk::Get().fat16.start, kFreeFirst);
        const std::vector<CloneGuiStep> rest = {
            {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); },
             [&way] {
                 if (way.active) {
                     auto* page = static_cast<CSelectRestoreModePage*>(W()->GetPageObject(RESTORE_PAGE_RESTORE_MODE));
                     gui_events::Click(page->GetRadio(RestoreKind::Active));
                     gui_wait::Settle(50);
                 }
                 PressNext();
             }},
            {"edit page", [] { return On(RESTORE_PAGE_EDIT_PARTITION) && GTK_WIDGET_MAPPED(SizeSpin()); },
             [&] {
                 gui_wait::Settle(100);
                 out.firstSize = EditPage()->Spin(1)->GetValue();
                 out.minimumLabel = gtk_label_get_text(GTK_LABEL(EditPage()->MinimumLabel()));
                 way.act();
                 gui_wait::Settle(100);
                 out.size = EditPage()->Spin(1)->GetValue();
                 out.changeText = ShownText(EditPage()->ChangeLabel());
                 out.keepFat16Shown = GTK_WIDGET_VISIBLE(EditPage()->KeepFat16Button()) != FALSE;
                 SaveArtifact(W()->GetDlg(), std::string("fat-edit-page-") + way.what + ".png");
                 PressNext();
             }},
            {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); },
             [] { PressNext(); }},
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); },
             [&out] {
                 out.summary =
                     static_cast<CDisplayInfoPage*>(W()->GetPageObject(RESTORE_PAGE_SUMMARY))->Summary().Text();
                 PressNext();
             }},
        };
        steps.insert(steps.end(), rest.begin(), rest.end());
        const std::vector<CloneGuiStep> end = StepsToTheEnd(out.resultTitle, out.resultText);
        steps.insert(steps.end(), end.begin(), end.end());
        out.stuck = WalkTheRestoreWizard(window, std::move(steps), 120000);
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        return out;
    }

    static std::string* folder_;
    static std::string* setFile_;
};

std::string* FatEditPageWalk::folder_ = nullptr;
std::string* FatEditPageWalk::setFile_ = nullptr;

uint64_t FsckNumber(const std::string& fsck, const std::string& what)
{
    std::smatch m;
    return std::regex_search(fsck, m, std::regex("(\\d+) " + what)) ? std::stoull(m[1]) : 0;
}

TEST_F(FatEditPageWalk, AFat16VolumeFillsTheLargerPartitionThePageShows)
{
    const Way ways[] = {
        {"1024 typed, then Tab: 16 KiB clusters", [] { TypeInto(SizeSpin(), "1024"); }, 1023, false},
        {"the up arrow clicked three times: the volume's own clusters", [] {
             for (int i = 0; i < 3; ++i)
                 ClickUpArrow();
         }, 30, false},
        {"300 typed, then the Up key twice: cylinder steps past it",
         [] {
             TypeInto(SizeSpin(), "300");
             gui_events::Click(SizeSpin());
             gui_wait::Until([] { return gtk_widget_has_focus(SizeSpin()) != FALSE; }, 5000);
             Key(GDK_Up);
             Key(GDK_Up);
         },
         300, false},
        {"4500 typed, then Tab: more than FAT16 holds, a FAT32 partition", [] { TypeInto(SizeSpin(), "4500"); }, 4499,
         true},
    };
    const std::string demo = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(demo.empty());
    const FixturePartition& source = BackupDisk::Get().fat16;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string folder = MakeWorkFolder("fat-edit-page-walk-" + std::to_string(&way - ways));
        const std::string target = folder + "/target.img";
        ASSERT_EQ(0, std::system(("cp --sparse=always '" + demo + "' '" + target + "' && truncate -s " + kDiskSize +
                                  " '" + target + "'")
                                     .c_str()));
        NameDisks({BackupDisk::Get().Path(), target});
        const WalkOutcome out = Run(way);
        ASSERT_EQ("", out.stuck);
        EXPECT_EQ("Succeed", out.resultTitle) << out.resultText;
        EXPECT_GE(out.size, way.atLeastMB) << "first " << out.firstSize;

        // The disk holds the partition the page showed, of the type it chose.
        const std::vector<TableRow> rows = TableOf(target);
        const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
        ASSERT_EQ(2u, rows.size()) << dump;
        const TableRow& made = rows[1];
        EXPECT_EQ(uint64_t(std::llround(out.size * 2048)), made.size) << dump;
        const bool fat32Type = made.type == 0x0B || made.type == 0x0C;
        const bool fat16Type = made.type == 0x04 || made.type == 0x06 || made.type == 0x0E;
        EXPECT_TRUE(way.fat32 ? fat32Type : fat16Type) << dump;

        // The volume holds every file and fills the partition, to less than a cluster.
        const std::string restored = CutSectors(target, made.start, made.size, folder + "/restored.vol");
        ExpectSameFatFiles(restored, CutSectors(BackupDisk::Get().Path(), source.start, source.sectors,
                                                folder + "/original.vol"));
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        EXPECT_NE(fsck.find(way.fat32 ? "32 bit entries" : "16 bit entries"), std::string::npos) << fsck;
        const uint64_t total = FsckNumber(fsck, "sectors total");
        const uint64_t cluster = std::max<uint64_t>(FsckNumber(fsck, "bytes per cluster") / 512, 1);
        EXPECT_LE(total, made.size) << fsck;
        EXPECT_LT(made.size - total, cluster) << fsck;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
}

// FAT16.RVD, a backup of the demo's FAT16 volume (16 MiB at sector 2048 of the demo's
// second disk, 8,167 clusters of 2 KiB) made by the backup tool as the demo makes its
// set, onto the free space of that disk (46 MB), at the size the edit page offers:
// the page offers no size below the minimum it states, the summary and the
// partition's type id name FAT16, the file system written (never FAT12).
TEST_F(FatEditPageWalk, AFat16VolumeAtThePagesOwnSizeIsAFat16PartitionOfItsSize)
{
    const std::string demo = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(demo.empty());
    const std::string folder = MakeWorkFolder("fat-edit-page-walk-own-size");
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + demo + "' '" + target + "'").c_str()));
    // The set is written by a process of its own: this one's disk 0 stays the fixture disk.
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "/set' && RVD_DISK_IMAGES='" + demo + "' '" + BACKUP_TOOL_FILE +
                              "' '" + folder + "/set/FAT16.RVD' 0:1 >'" + folder + "/backup.log' 2>&1")
                                 .c_str()));
    const std::vector<std::string> setFiles = FilesIn(folder + "/set");
    ASSERT_FALSE(setFiles.empty());
    constexpr uint64_t kDemoFat16{2048}, kDemoFat16Sectors{32768};
    NameDisks({BackupDisk::Get().Path(), target});
    const WalkOutcome out =
        Run({"the size offered", [] {}, 15.9, false}, folder + "/set/" + setFiles.front(), kDemoFat16);
    ASSERT_EQ("", out.stuck);
    EXPECT_EQ("Succeed", out.resultTitle) << out.resultText;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(out.minimumLabel, m, std::regex("([0-9.]+) MB"))) << out.minimumLabel;
    EXPECT_GE(out.firstSize + 0.005, std::stod(m[1])) << out.minimumLabel << " with " << out.firstSize << " offered";
    EXPECT_NE(std::string::npos, out.summary.find("File system:  FAT16")) << out.summary;
    EXPECT_EQ(std::string::npos, out.summary.find("will change")) << out.summary;
    EXPECT_EQ("", out.changeText);

    const std::vector<TableRow> rows = TableOf(target);
    const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
    ASSERT_EQ(2u, rows.size()) << dump;
    const TableRow& made = rows[1];
    EXPECT_GE(made.size, kDemoFat16Sectors) << dump;
    const std::string restored = CutSectors(target, made.start, made.size, folder + "/restored.vol");
    ExpectSameFatFiles(restored, CutSectors(demo, kDemoFat16, kDemoFat16Sectors, folder + "/original.vol"));
    const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
    EXPECT_NE(fsck.find("16 bit entries"), std::string::npos) << fsck;
    // FAT16's type id by its size: 0x04 below 65,536 sectors.
    EXPECT_EQ(made.size < 65536 ? 0x04u : 0x06u, made.type) << dump;
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The demo's FAT16 volume onto a 5 GiB disk, made active, at a size FAT16 cannot fill:
// the edit page and the summary say that it becomes FAT32 and that a system on it will
// not start until its boot loader is installed again, and the page offers the largest
// size that keeps it FAT16 as one click. Clicked, nothing changes on its own: the
// partition is a FAT16 one of FAT16's largest size or a cylinder less.
TEST_F(FatEditPageWalk, ARestoreThatMakesFat16IntoFat32SaysSoAndOffersToKeepFat16)
{
    const Way ways[] = {
        {"4500 typed, active", [] { TypeInto(SizeSpin(), "4500"); }, 4499, true, true},
        {"4500 typed, then Keep FAT16 clicked, active",
         [] {
             TypeInto(SizeSpin(), "4500");
             gui_events::Click(EditPage()->KeepFat16Button());
             gui_wait::Settle(200);
         },
         4087, false, true}, // FAT16's largest partition, 4,095.18 MB, less at most a cylinder
    };
    const std::string demo = MakeFixtureImage("demo/demo-disk-1.sh", "demo-disk-1.img");
    ASSERT_FALSE(demo.empty());
    const char* const kChange = "The file system will change from FAT16 to FAT32.";
    const char* const kBoot = "A system on it will not start until its boot loader is installed again.";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        const std::string folder = MakeWorkFolder("fat-edit-page-walk-change-" + std::to_string(&way - ways));
        const std::string target = folder + "/target.img";
        ASSERT_EQ(0, std::system(("cp --sparse=always '" + demo + "' '" + target + "' && truncate -s 5G '" + target +
                                  "'").c_str()));
        NameDisks({BackupDisk::Get().Path(), target});
        const WalkOutcome out = Run(way);
        ASSERT_EQ("", out.stuck);
        EXPECT_EQ("Succeed", out.resultTitle) << out.resultText;
        EXPECT_TRUE(out.keepFat16Shown);
        EXPECT_GE(out.size, way.atLeastMB);
        if (way.fat32) {
            EXPECT_NE(std::string::npos, out.changeText.find(kChange)) << out.changeText;
            EXPECT_NE(std::string::npos, out.changeText.find(kBoot)) << out.changeText;
            EXPECT_NE(std::string::npos, out.summary.find("File system:  FAT32")) << out.summary;
            EXPECT_NE(std::string::npos, out.summary.find(kChange)) << out.summary;
            EXPECT_NE(std::string::npos, out.summary.find(kBoot)) << out.summary;
        } else {
            EXPECT_EQ("", out.changeText);
            EXPECT_LE(out.size * 2048, double(kFat16LargestPartition));
            EXPECT_NE(std::string::npos, out.summary.find("File system:  FAT16")) << out.summary;
            EXPECT_EQ(std::string::npos, out.summary.find(kChange)) << out.summary;
        }

        const std::vector<TableRow> rows = TableOf(target);
        const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
        ASSERT_EQ(2u, rows.size()) << dump;
        const TableRow& made = rows[1];
        EXPECT_TRUE(made.bootable) << dump;
        EXPECT_TRUE(way.fat32 ? (made.type == 0x0B || made.type == 0x0C) : (made.type == 0x06 || made.type == 0x0E))
            << dump;
        const std::string restored = CutSectors(target, made.start, made.size, folder + "/restored.vol");
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        EXPECT_NE(fsck.find(way.fat32 ? "32 bit entries" : "16 bit entries"), std::string::npos) << fsck;
        EXPECT_EQ("", FatFsInfoFaults(restored));
        std::system(("rm -rf '" + folder + "'").c_str());
    }
}

} // namespace fat_edit_page_walk
