/*
 * Tests the logic behind the restore summary and run pages, with no window. CDisplayInfoPageLogic
 * runs against a recording wizard with an injected question callback, and its summary pieces are
 * joined into one string that the tests search line by line. CFinishProcessPageLogic runs inside
 * RunWalk: a fake disk and its tasque, table calls recorded into the tasque's own call list, and a
 * view that logs each call as text. That log lets a test check the order of buttons, boxes and
 * cleanup. Tests call Poll by hand in place of a timer, and one test runs the engine's disc
 * request on a second thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "CDisplayInfoPageLogic.h"
#include "CFinishProcessPageLogic.h"
#include "CRecordingWizard.h"
#include "DiskTasque.h"
#include "RecoveryEnv.h"
#include "RestorePagePosition.h"

namespace {

// 255 * 63 = 16065 sectors per cylinder; the RunWalk partition at cylinder 2 starts at sector
// 32130.
constexpr uint64_t kCylinder = 255 * 63;

// Concatenates the pieces' text in order and drops everything else a piece holds, so tests can
// search plain lines.
std::string JoinedText(const SummaryText& t)
{
    std::string s;
    for (const SummaryPiece& p : t)
        s += p.text;
    return s;
}

// A primary NTFS volume starting at sector 63, one track short of four cylinders: 4 * 16065 - 63 =
// 64197 sectors, 30000 of them used.
_KS_VOLUME NtfsVolume()
{
    _KS_VOLUME v{};
    v.FileSystem = KS_FS_NTFS;
    v.Flags = KS_VOLFLAG_PRIMARY;
    v.TotalSectors = 4 * kCylinder - 63;
    v.UsedSectors = 30000;
    v.StartLessHidden = 0;
    v.HiddenPlusTotal = 4 * kCylinder;
    v.PartitionStart = 63;
    v.PartitionStartLow = 63;
    v.PartitionType = 0x07;
    v.SectorsPerTrack = 63;
    return v;
}

// A partition of a whole-disk plan, as the disk page plans it.
TagRSPartitionInfo PlannedEntryAt(uint64_t first, uint64_t last, bool primary, uint32_t type)
{
    // first and last are inclusive, so an entry of N sectors has last = first + N - 1.
    TagRSPartitionInfo e{};
    e.addParam.FileSystem = 3;
    e.addParam.Primary = primary ? 1 : 0;
    e.addParam.FirstSector = first;
    e.addParam.LastSector = last;
    e.u32PartitionType = type;
    return e;
}

TEST(DisplayInfoPageLogic, WholeDiskOntoAUsedDiskAsksFirst)
{
    // A case gives the whole-disk flag, the target-empty flag, the answer the callback returns,
    // whether the question must come, and whether Next goes on. For example, {1, 0, 1, ...} is a
    // whole disk onto a used disk: the question is asked once, answer 1 refuses it, and Next stays
    // put.
    struct Case { uint32_t disk, empty; int answer; bool asked, next; };
    const Case cases[] = {{1, 1, 0, false, true}, {1, 0, 1, true, false}, {1, 0, 0, true, true}, {0, 0, 1, false, true}};
    for (const Case& c : cases) {
        CRecordingWizard wizard;
        wizard.info.bDiskRestore = c.disk;
        // A partition restore sets bMbrOnly = 1, and in that case no question is expected.
        wizard.info.bMbrOnly = c.disk ? 0 : 1;
        wizard.info.bTargetDiskEmpty = c.empty;
        int asked = 0;
        // Stands in for the message box: only its text is checked against kDeleteAll, and it
        // returns the case's answer.
        CDisplayInfoPageLogic page(&wizard, [&](const char*, int, int, const char* text) {
            EXPECT_STREQ(CDisplayInfoPageLogic::kDeleteAll, text);
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(c.next, page.OnNextClicked());
        EXPECT_EQ(c.asked ? 1 : 0, asked);
        // The wizard records OnNext only when the page went on.
        EXPECT_EQ(c.next ? 1u : 0u, wizard.Count("OnNext"));
    }
}

TEST(DisplayInfoPageLogic, SummariesAndTheWayBack)
{
    CRecordingWizard wizard;
    // The boot record alone: the disk page's choice, counted from 1.
    wizard.info.nTargetDisk = 2;
    wizard.info.bMbrOnly = 1;
    const _KS_VOLUME v = NtfsVolume();
    // No volume: the boot record alone carries none.
    wizard.info.SetVolumes({nullptr});
    // No question callback: this summary asks nothing.
    CDisplayInfoPageLogic page(&wizard, nullptr);
    EXPECT_NE(std::string::npos, JoinedText(page.InitPage()).find("     Hard disk: Disk 2"));
    EXPECT_EQ("_Proceed", wizard.nextText);
    // Back from a boot-record summary leads to the target disk page.
    page.OnBackClicked();
    EXPECT_EQ(RESTORE_PAGE_TARGET_DISK, wizard.currentPage);

    // A partition: the target partition page's choice, counted from 0.
    wizard.info.nTargetDisk = 0;
    wizard.info.bMbrOnly = 0;
    wizard.info.SetVolumes({&v});
    wizard.info.newPartition.DriveLetter = '*';
    wizard.info.newPartition.FileSystem = 3;
    wizard.info.newPartition.FirstSector = 63;
    // Last sector 63 + 131072 - 1 = 131134: 131072 sectors of 512 bytes make 64.00 MB.
    wizard.info.newPartition.LastSector = 63 + 2048 * 64 - 1;
    wizard.info.newPartition.Primary = 1;
    const std::string text = JoinedText(page.InitPage());
    EXPECT_NE(std::string::npos, text.find("        Hard disk:  Disk 1")) << text;
    EXPECT_NE(std::string::npos, text.find("      File system:  NTFS")) << text;
    EXPECT_NE(std::string::npos, text.find("             Size:  64.00 MB")) << text;
    // A logical partition's slot begins with its extended boot record's track: the
    // partition, as the restore gets it, is one track shorter.
    wizard.info.newPartition.FirstSector = 2048 * 64 - 63;
    wizard.info.newPartition.LastSector = 2048 * 128 - 1;
    wizard.info.newPartition.Primary = 0;
    EXPECT_NE(std::string::npos, JoinedText(page.InitPage()).find("             Size:  64.00 MB"));
    page.OnBackClicked();
    // Back from a partition summary leads to the drive letter page.
    EXPECT_EQ(RESTORE_PAGE_DRIVE_LETTER, wizard.currentPage);
}

// A whole stored disk: the summary names the image's disk and each partition the
// target will hold, at the size planned for it (a logical one without its extended
// boot record's track).
TEST(DisplayInfoPageLogic, AWholeDiskSummaryNamesTheSourceDiskAndItsPartitions)
{
    CRecordingWizard wizard;
    const _KS_VOLUME v = NtfsVolume();
    // Two volumes ending in a null, one for each planned entry below.
    wizard.info.SetVolumes({&v, &v, nullptr});
    wizard.info.bDiskRestore = 1;
    // Source disk 0 is named "Disk 1" on the From disk line.
    wizard.info.nSourceDisk = 0;
    wizard.info.nTargetDisk = 2;
    // Entry 1 covers 2048..34815, 32768 sectors = 16.00 MB. Entry 2 is logical: 81857..98303 is
    // 16447 sectors, less 63 gives 16384 = 8.00 MB.
    wizard.info.plannedLayout = {PlannedEntryAt(2048, 2048 + 2048 * 16 - 1, true, 0x07),
                                 PlannedEntryAt(2048 * 40 - 63, 2048 * 48 - 1, false, 0x07)};
    CDisplayInfoPageLogic page(&wizard, nullptr);
    const std::string text = JoinedText(page.InitPage());
    EXPECT_NE(std::string::npos, text.find("     From disk: Disk 1")) << text;
    EXPECT_NE(std::string::npos, text.find("     Hard disk: Disk 2")) << text;
    EXPECT_NE(std::string::npos, text.find("   Partition 1:  NTFS  16.00 MB")) << text;
    EXPECT_NE(std::string::npos, text.find("   Partition 2:  NTFS  8.00 MB")) << text;
}

// A volume the restore copies as it stands onto a larger partition (every sector asked
// for, or stored without its file system's figures, as FAT12 is) keeps its size: the
// summary says so, and how much of the partition stays unused, under the partition.
TEST(DisplayInfoPageLogic, AVolumeThatKeepsItsSizeInALargerPartitionIsSaidBeforeTheRun)
{
    // FAT12 with the no-reader and all-sectors flags, 8192 sectors = 4.00 MB, so it keeps its size
    // in any larger partition.
    _KS_VOLUME fat12 = NtfsVolume();
    fat12.FileSystem = KS_FS_FAT12;
    fat12.PartitionType = 0x01;
    fat12.Flags |= KS_VOLFLAG_NO_FS_READER | KS_VOLFLAG_ALL_SECTORS;
    fat12.TotalSectors = 8192;
    fat12.UsedSectors = 8192;
    const _KS_VOLUME ntfs = NtfsVolume();
    // 64 MB partition minus the 4 MB volume leaves 60.00 MB unused.
    const std::string kept = "The volume keeps its size of 4.00 MB; the other 60.00 MB of the partition will stay unused.";
    const struct {
        const char* what;
        const _KS_VOLUME* volume;
        uint64_t sectors;
        uint32_t sectorBySector;
        // An empty note means the text must not hold "keeps its size" at all.
        std::string note; // empty: none
    } cases[] = {
        {"FAT12 onto 64 MB", &fat12, 2048 * 64, 0, kept},
        {"FAT12 onto its own size", &fat12, 8192, 0, ""},
        {"NTFS onto 64 MB: grown", &ntfs, 2048 * 64, 0, ""},
        {"NTFS onto 64 MB sector by sector", &ntfs, 2048 * 64, 1,
         "The volume keeps its size of " + GetFileSizeString(static_cast<long long>(ntfs.TotalSectors * 512)) +
             "; the other " + GetFileSizeString(static_cast<long long>((2048 * 64 - ntfs.TotalSectors) * 512)) +
             " of the partition will stay unused."},
    };
    // A grown NTFS volume gives no note. Sector by sector, it keeps its 64197 sectors and the rest
    // of the 131072 stays unused, with both sizes worded by GetFileSizeString.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRecordingWizard wizard;
        wizard.info.SetVolumes({c.volume});
        wizard.info.bSectorBySector = c.sectorBySector;
        wizard.info.newPartition.DriveLetter = '*';
        wizard.info.newPartition.FirstSector = 63;
        // The partition starts at sector 63 and holds exactly c.sectors sectors.
        wizard.info.newPartition.LastSector = 63 + c.sectors - 1;
        wizard.info.newPartition.Primary = 1;
        CDisplayInfoPageLogic page(&wizard, nullptr);
        const std::string text = JoinedText(page.InitPage());
        if (c.note.empty())
            EXPECT_EQ(std::string::npos, text.find("keeps its size")) << text;
        else
            EXPECT_NE(std::string::npos, text.find("\n     " + c.note)) << text;
    }

    // A whole stored disk: the same under the partition it concerns.
    CRecordingWizard wizard;
    // The NTFS volume, then the FAT12 volume, in the order of the planned entries.
    wizard.info.SetVolumes({&ntfs, &fat12, nullptr});
    wizard.info.bDiskRestore = 1;
    wizard.info.nTargetDisk = 2;
    // Entry 2 is primary: 40960..172031 is 131072 sectors = 64.00 MB with no track taken off, so
    // the kept-size note follows "64.00 MB".
    wizard.info.plannedLayout = {PlannedEntryAt(2048, 2048 + 2048 * 16 - 1, true, 0x07),
                                 PlannedEntryAt(2048 * 20, 2048 * 84 - 1, true, 0x01)};
    CDisplayInfoPageLogic page(&wizard, nullptr);
    const std::string text = JoinedText(page.InitPage());
    EXPECT_NE(std::string::npos, text.find("64.00 MB\n     " + kept)) << text;
    // The first and last match coincide: the note appears once, under the FAT12 partition only and
    // not under the 16 MB NTFS one.
    EXPECT_EQ(text.find("keeps its size"), text.rfind("keeps its size")) << text;
}

// A view double: log keeps each button, question, box and cleanup call as text in call order,
// summary collects the appended text, and progress updates are dropped.
class RecordingRunView : public IFinishProcessView {
public:
    std::vector<std::string> log;
    std::string summary;
    void ClearSummary() override { summary.clear(); }
    void AppendSummary(const SummaryText& t) override { summary += JoinedText(t); }
    void UpdateProInfo(const std::string&, double, const std::string&, double) override {}
    void EnableCancel(bool e) override { log.push_back(e ? "cancel on" : "cancel off"); }
    void EnableNext(bool e) override { log.push_back(e ? "next on" : "next off"); }
    void CloseCancelQuestion() override { log.push_back("close question"); }
    // A box is logged as "title: text"; its middle argument is ignored.
    void ShowResult(const std::string& title, int, const std::string& text) override
    {
        log.push_back(title + ": " + text);
    }
    // Cleanup is logged as "umnt".
    void RunCleanup() override { log.push_back("umnt"); }
};

// The same scene as the window tests: a 100-cylinder disk holding a 4-cylinder partition at
// cylinder 2, and one NTFS volume to restore into it.
struct RunWalk {
    CRecordingWizard wizard;
    FakeDisk disk{100 * kCylinder};
    DiskTasque tasque{disk};
    // Tables record into the tasque's own call list, so table calls and engine calls share one
    // ordered record.
    RecordingTables tables{tasque.calls};
    RecordingRunView view;
    _KS_VOLUME volume = NtfsVolume();
    // Error codes become "code N", which the failure tests look for at the start of the box text.
    CFinishProcessPageLogic page{&wizard, view, tables, [](uint32_t code) { return "code " + std::to_string(code); },
                                 5};

    RunWalk()
    {
        FakePartitionData made;
        made.start = 2 * kCylinder;
        made.count = 4 * kCylinder;
        made.type = 0x07;
        disk.Add(made);
        TagRestoreInfo& info = wizard.info;
        info.pTasque = &tasque;
        info.bMakePrimary = 1;
        info.SetVolumes({&volume});
        info.targetPartition.StartSector = 2 * kCylinder;
        info.targetPartition.SectorCount = 4 * kCylinder;
        info.llNewPartitionStart = 2 * kCylinder;
        info.llNewPartitionSectors = 4 * kCylinder;
        info.newPartition.FileSystem = 3;
        info.newPartition.FirstSector = 2 * kCylinder;
        info.newPartition.LastSector = 6 * kCylinder - 1;
        info.newPartition.Primary = 1;
        info.pTargetItem = &disk;
    }
    // Appends one report with a state and result code; both percents stay 0.
    void Progress(uint32_t state, uint32_t result = 0)
    {
        _KS_PROGRESS_INFO p{};
        p.State = state;
        p.Result = result;
        p.ItemCount = 1;
        tasque.timeline.push_back(p);
    }
};

TEST(FinishProcessPageLogic, RunsAndEndsWithTheResult)
{
    RunWalk walk;
    walk.Progress(RESTORE_STATE_RUNNING);
    walk.Progress(RESTORE_STATE_FINISH);
    // InitPage returns true once the run has been started.
    ASSERT_TRUE(walk.page.InitPage());
    EXPECT_EQ("_Finish", walk.wizard.nextText);
    EXPECT_FALSE(walk.wizard.backEnabled);
    EXPECT_EQ(1, walk.tasque.executes);
    EXPECT_EQ(1u, walk.wizard.info.bRunStarted);
    EXPECT_NE(std::string::npos, walk.view.summary.find(" Restoring partition"));
    // The first Poll returns true, so polling goes on. The second ends it after the finish report,
    // and the result box is the first entry in the view's log.
    EXPECT_TRUE(walk.page.Poll());
    EXPECT_FALSE(walk.page.Poll());
    EXPECT_EQ("Succeed: The operation is successfully completed!", walk.view.log.front());
}

// The edit page planned the partition a cylinder shorter than the restore mode page
// made it: the page says the planned size, the one the engine gets.
TEST(FinishProcessPageLogic, TheSummarySaysTheSizeAsPlanned)
{
    RunWalk walk;
    // The plan ends at 5 cylinders - 1, so the partition spans cylinders 2..4: 3 * 16065 = 48195
    // sectors. llNewPartitionSectors still says 4 cylinders, yet the summary must show the
    // 3-cylinder size.
    walk.wizard.info.newPartition.LastSector = 5 * kCylinder - 1;
    walk.Progress(RESTORE_STATE_FINISH);
    ASSERT_TRUE(walk.page.InitPage());
    EXPECT_NE(std::string::npos, walk.view.summary.find("             Size:  " + GetFileSizeString(3 * kCylinder * 512)))
        << walk.view.summary;
    // The disk as every page names it.
    EXPECT_NE(std::string::npos, walk.view.summary.find("        Hard disk:  Disk ")) << walk.view.summary;
}

// A run that fails once the new partition's table was written (a damaged block of the
// image): the box says why, and that the disk now holds the new partition without a
// usable volume.
TEST(FinishProcessPageLogic, ARunFailingAfterTheTableWasWrittenSaysWhatTheDiskNowHolds)
{
    RunWalk walk;
    walk.Progress(RESTORE_STATE_RUNNING);
    // A non-zero Result on the finish report turns the result box into an "Error" box whose text
    // starts "code 11923720".
    walk.Progress(RESTORE_STATE_FINISH, 0x00B5F108);
    ASSERT_TRUE(walk.page.InitPage());
    // The table was written during InitPage, before any Poll.
    EXPECT_EQ(1, walk.tables.writes) << "the table was written before the run";
    EXPECT_TRUE(walk.page.Poll());
    EXPECT_FALSE(walk.page.Poll());
    const std::string& box = walk.view.log.front();
    // Position 0: the title and code open the box text.
    EXPECT_EQ(0u, box.find("Error: code " + std::to_string(0x00B5F108))) << box;
    EXPECT_NE(std::string::npos, box.find("Disk 1 now holds the new partition (")) << box;
    EXPECT_NE(std::string::npos, box.find("holds no usable volume")) << box;
}

TEST(FinishProcessPageLogic, AFailedPreparationShowsItsErrorAndStartsNothing)
{
    RunWalk walk;
    // The FindPartition step fails, so preparation stops before any write or run.
    walk.tasque.failing = "FindPartition";
    EXPECT_FALSE(walk.page.InitPage());
    EXPECT_EQ(0, walk.tasque.executes);
    EXPECT_EQ(0u, walk.wizard.info.bRunStarted);
    // The tables are refreshed once even though nothing was written.
    EXPECT_EQ(1, walk.tables.refreshes);
    const auto& log = walk.view.log;
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(), "Error: code " + std::to_string(kFakeFailure)));
    // The last view call enables Next, which leads only to closing.
    EXPECT_EQ("next on", log.back()) << "Finish closes the wizard";
    // The only way on is to close.
    EXPECT_FALSE(walk.page.OnQuitClicked());
    EXPECT_EQ(1u, walk.wizard.Count("DestoryDlg"));
}

TEST(FinishProcessPageLogic, NoTargetItemStartsNothing)
{
    RunWalk walk;
    // With no target item, InitPage returns false before making any tasque call.
    walk.wizard.info.pTargetItem = nullptr;
    EXPECT_FALSE(walk.page.InitPage());
    EXPECT_TRUE(walk.tasque.calls.empty());
}

// A cancel answers a disc request the engine's thread sleeps on, so the engine can
// stop; the wizard closes once the engine reports the cancelled run.
TEST(FinishProcessPageLogic, CancelReleasesAWaitingDiscRequest)
{
    RunWalk walk;
    walk.Progress(RESTORE_STATE_RUNNING);
    ASSERT_TRUE(walk.page.InitPage());
    // Written by the engine thread and read only after join.
    unsigned long engineAnswer = 0;
    CD_CHANGE_INFO request{};
    // The thread plays the engine asking for a disc change, and it blocks in OnRequest until the
    // request is answered.
    std::thread engine([&] { engineAnswer = walk.page.Handshake().OnRequest(CD_CHANGE_MSG_FILE, &request); });
    // Spin until the request is pending, so the cancel lands on a waiting engine.
    while (!walk.page.Handshake().EngineWaiting())
        std::this_thread::yield();
    // OnQuitClicked returns true, meaning a question is due. OnCancelAnswer(true) is the yes: it
    // releases the request with kDiscChangeCancelled and sends RestoreUserCancel once.
    ASSERT_TRUE(walk.page.OnQuitClicked());
    walk.page.OnCancelAnswer(true);
    engine.join();
    EXPECT_EQ(CFinishProcessPageLogic::kDiscChangeCancelled, engineAnswer);
    EXPECT_EQ(1, std::count(walk.tasque.calls.begin(), walk.tasque.calls.end(), "RestoreUserCancel"));
    // The running report is still on the timeline, so Poll goes on and the wizard stays open.
    EXPECT_TRUE(walk.page.Poll()) << "polling on until the engine stops";
    EXPECT_EQ(0u, walk.wizard.Count("DestoryDlg"));
    walk.tasque.timeline.clear();
    // Only a user-cancel report ends polling, and then the wizard closes once.
    walk.Progress(RESTORE_STATE_USER_CANCEL);
    EXPECT_FALSE(walk.page.Poll());
    EXPECT_EQ(1u, walk.wizard.Count("DestoryDlg"));
}

} // namespace
