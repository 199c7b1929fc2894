// The clone wizard on screen over stand-ins: a disk enumeration of records, the
// wizards' scripted command object and in-memory device tree. Every page is walked
// with real input; the four pages, the boxes and the finished log are saved under
// artifacts/.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "CCloneDataBase.h"
#include "CCloneTaskDescriptionPage.h"
#include "CCloneWizard.h"
#include "CMemoryVessmar.h"
#include "CScriptedTasque.h"
#include "CloneGuiDriver.h"
#include "CloneServices.h"
#include "CloneWizardLifecycle.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ICensa.h"
#include "ClonePlanCheck.h"
#include "CloneDiskRules.h"
#include "CHelpViewerLauncher.h"
#include "CloneProgressTexts.h"
#include "CloneRecordsBuilder.h"
#include "TargetDiskAfterRun.h"
#include "MsgLib.h"

#include <gdk/gdkkeysyms.h>

namespace {

// Disk sizes are given in multiples of this: the source holds 17 × 16065 = 273105 sectors, the
// larger and the type-1 disk 321300 each, and the tiny disk 16065.
constexpr uint64_t kCyl = 16065;

// Copies at most sizeof ModelName - 1 bytes, so the last byte stays as TestDisk left it; the disk
// built with type 1 is the one the tests treat as the GPT disk.
_KS_DISK_INFO Disk(uint64_t sectors, uint16_t type = 2, const char* model = "STAND-IN DISK")
{
    _KS_DISK_INFO d = TestDisk(sectors);
    std::strncpy(d.ModelName, model, sizeof d.ModelName - 1);
    d.DiskType = type;
    d.InterfaceType = 3;
    return d;
}

_KS_PARTITION_INFO Part(uint32_t fs, uint8_t type, uint64_t start, uint64_t count, uint64_t used, bool primary,
                        uint64_t hidden, uint8_t flags = 0)
{
    return TestPart(fs, type, start, count, used, primary, hidden, flags, 8);
}

// The disks every stand-in shows alike.
struct StandInDisks {
    std::vector<CloneDiskRecords> disks;
};
// Global because the factories handed to the wizard are plain functions without context; SetUp
// points it at the fixture's records, and RecordCensa and MakeCommand read them.
StandInDisks* g_disks = nullptr;

// Answers the enumeration from g_disks: 0 means success and 1 means an index out of range, while
// the partition count of an unknown disk is 0 and not an error.
class RecordCensa : public ICensa {
public:
    unsigned long Init() override { return 0; }
    unsigned long GetDiskCount(unsigned long long* count) override
    {
        *count = g_disks->disks.size();
        return 0;
    }
    unsigned long GetDiskInfo(unsigned long long disk, _KS_DISK_INFO* info) override
    {
        if (disk >= g_disks->disks.size())
            return 1;
        *info = g_disks->disks[disk].disk;
        return 0;
    }
    unsigned long GetPartitionCount(unsigned long long disk, unsigned long long* count) override
    {
        *count = disk < g_disks->disks.size() ? g_disks->disks[disk].partitions.size() : 0;
        return 0;
    }
    unsigned long GetPartitionInfo(unsigned long long disk, unsigned long long partition, _KS_PARTITION_INFO* info,
                                   unsigned long long*) override
    {
        if (disk >= g_disks->disks.size() || partition >= g_disks->disks[disk].partitions.size())
            return 1;
        *info = g_disks->disks[disk].partitions[partition];
        return 0;
    }
    std::string GetDiskPath(unsigned long long) override { return ""; }
    unsigned long Stop() override { return 0; }
};

// Records each help topic started, in order; the pids it hands out differ per start (4243 for the
// first), and ReapIfEnded never reports an end, so every viewer stays running.
class RecordingHelp : public IHelpViewerProcesses {
public:
    pid_t Start(const std::string&, const std::string& topic) override
    {
        topics.push_back(topic);
        return 4242 + static_cast<pid_t>(topics.size());
    }
    void Signal(pid_t, int) override {}
    bool ReapIfEnded(pid_t, int*) override { return false; }
    std::vector<std::string> topics;
};
RecordingHelp* g_helpRecord = nullptr;

// Every command object a page makes, with the run's script.
struct CommandPool {
    CMemoryVessmar* tree = nullptr;
    std::vector<_KS_PROGRESS_INFO> timeline;
    // Owns every command object made, so the tests can still count releases and calls after the
    // wizard has closed.
    std::vector<std::unique_ptr<CScriptedTasque>> made;
    unsigned long executeFails = 0; // the engine's start answers this
};
CommandPool* g_pool = nullptr;
RecordCensa g_censa;

// Builds a scripted command over the shared tree, with every record's disk and partitions, the
// pool's progress timeline and, when executeFails is nonzero, a failing RestoreExecute with that
// code; the pool keeps ownership and only a raw pointer goes to the wizard.
ITasque* MakeCommand()
{
    auto command = std::make_unique<CScriptedTasque>();
    command->UseTree(g_pool->tree);
    for (const CloneDiskRecords& d : g_disks->disks) {
        command->disks.push_back(d.disk);
        command->partitions.push_back(d.partitions);
    }
    command->restoreTimeline = g_pool->timeline;
    if (g_pool->executeFails != 0)
        command->FailCall(TasqueOp::RestoreExecute, g_pool->executeFails);
    g_pool->made.push_back(std::move(command));
    return g_pool->made.back().get();
}

ICensa* Censa()
{
    return &g_censa;
}

CMemoryVessmar* g_tree = nullptr;
IVessmarModule* OpenTree()
{
    return g_tree;
}
// Given as the opener when a test needs the device manager to be missing.
IVessmarModule* NoTree()
{
    return nullptr;
}

_KS_PROGRESS_INFO Progress(uint32_t state, uint16_t count, uint16_t current, uint32_t total, uint32_t item,
                           uint32_t result = 0)
{
    _KS_PROGRESS_INFO p;
    // Zeroing first leaves every field not set below at 0.
    std::memset(&p, 0, sizeof p);
    p.State = state;
    p.ItemCount = count;
    p.CurrentItem = current;
    p.OverallPercent = total;
    p.ItemPercent = item;
    p.Result = result;
    return p;
}

class CloneWizardGui : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The disk map reads the real enumeration: it is given no disk at all.
        setenv("RVD_DISK_IMAGES", "/nonexistent-clone-disk", 1);
        // Index 0 is the source with four partitions, each starting where the one before ends (63
        // + 80262 = 80325) or 63 sectors later for the last two; the last ends at 257040 of
        // 273105. Index 1 is the larger disk with one old partition, index 2 the type-1 disk and
        // index 3 the tiny one.
        disks.disks = {
            {Disk(kCyl * 17, 2, "SOURCE DISK"),
             {Part(FILE_SYSTEM_FAT16, 0x06, 63, 80262, 3000, true, 63, 0x01),
              Part(FILE_SYSTEM_NTFS, 0x07, 80325, 64260, 6000, true, 0),
              Part(FILE_SYSTEM_FAT32, 0x0B, 144648, 96327, 4000, false, 63),
              Part(FILE_SYSTEM_OTHER, 0x83, 241038, 16002, 0, false, 1)}},
            {Disk(kCyl * 20, 2, "LARGER DISK"), {Part(FILE_SYSTEM_FAT32, 0x0C, 2048, kCyl * 19, 100, true, 0)}},
            {Disk(kCyl * 20, 1, "GPT DISK"), {}},
            {Disk(kCyl, 2, "TINY DISK"), {}},
        };
        g_disks = &disks;
        // The tree mirrors the records in the same order, and the target gets the old partition at
        // 2048; the Write here counts, so writes equal to 1 later means the wizard wrote nothing.
        source = tree.AddDisk(kCyl * 17);
        target = tree.AddDisk(kCyl * 20);
        MemoryPartitionData old;
        old.start = 2048;
        old.count = kCyl * 19;
        old.type = 0x0C;
        old.fs = FILE_SYSTEM_FAT32;
        target->Add(old);
        target->Write();
        tree.AddDisk(kCyl * 20);
        tree.AddDisk(kCyl);
        pool.tree = &tree;
        g_pool = &pool;
        g_tree = &tree;
        // Every hook and the help processes set here are reset in TearDown, so a test can change
        // one, as the opener in the device manager test, without reaching the next test.
        SetCloneCommandFactory(MakeCommand);
        SetCloneCensaSource(Censa);
        SetCloneVessmarOpener(OpenTree);
        // The stand-in engine loads no module.
        SetCloneModuleProbe(+[](const char*) { return true; });
        CHelpViewerLauncher::Instance().UseProcesses(&help);
        g_helpRecord = &help;
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
        ShowAndSettle(window);
    }

    void TearDown() override
    {
        CHelpViewerLauncher::Instance().UseProcesses(nullptr);
        SetCloneCommandFactory(nullptr);
        SetCloneCensaSource(nullptr);
        SetCloneVessmarOpener(nullptr);
        SetCloneModuleProbe(nullptr);
        gtk_widget_destroy(window);
        GuiTest::TearDown();
    }

    // Runs the wizard the way every launcher does, with the driver inside its loop.
    void Run(std::vector<CloneGuiStep> steps)
    {
        // Built before the lifecycle starts, so its timer runs inside the wizard's loop; after
        // that loop returns, every step has to be taken, none stuck, and no wizard left running.
        CloneGuiDriver driver(std::move(steps));
        RunCloneWizardLifecycle(new CCloneWizard(window, "Disk Clone Wizard", 640, -1), CCloneDataBase::Instance());
        driver.CheckAfterClose();
        EXPECT_EQ(driver.Stuck(), "");
        EXPECT_TRUE(driver.Finished());
        EXPECT_EQ(CCloneWizard::Running(), nullptr);
    }

    // Null once the wizard has closed; Next, Back, Quit, Dialog and PageOf use it without a check,
    // so predicates guard them with On, which does check.
    static CCloneWizard* W() { return CCloneWizard::Running(); }
    static bool On(CLONE_WIZARD_PAGE page) { return W() != nullptr && W()->CurrentPage() == page; }
    static GtkWidget* Next() { return W()->Footer().NextWidget(); }
    static GtkWidget* Back() { return W()->Footer().BackWidget(); }
    static GtkWidget* Quit() { return W()->Footer().QuitWidget(); }
    static GtkWidget* Dialog() { return W()->GetDlgWidget(); }
    template <class Page>
    static Page* PageOf(CLONE_WIZARD_PAGE id)
    {
        return static_cast<Page*>(W()->Page(id));
    }
    // The widget is passed as a function so it is looked up when the step runs, since the wizard
    // does not exist yet when the step list is built.
    static CloneGuiStep Click(const std::string& what, std::function<bool()> ready, std::function<GtkWidget*()> widget)
    {
        return {what, std::move(ready), [widget] { gui_events::Click(widget()); }};
    }
    // Ready once a dialog with that title is visible; the action then requires the exact message
    // text, saves a snapshot only when given a name, and presses the response, and "box " plus the
    // title is what a stuck run reports.
    static CloneGuiStep Box(const std::string& title, const std::string& text, int response,
                            const std::string& artifact = "")
    {
        return {"box " + title,
                [title] { return VisibleDialog(title.c_str()) != nullptr; },
                [title, text, response, artifact] {
                    GtkWidget* box = VisibleDialog(title.c_str());
                    EXPECT_EQ(MessageText(box), text) << title;
                    if (!artifact.empty())
                        SaveArtifact(box, artifact);
                    ClickDialogResponse(box, response);
                }};
    }
    // From the source page to the progress page with disk 0 onto disk 1.
    static std::vector<CloneGuiStep> ToProgress()
    {
        return {
            {"source list", [] { return On(CLONE_PAGE_SOURCE_SELECT); },
             [] { ClickTreeRow(PageOf<CCloneSourceSelectPage>(CLONE_PAGE_SOURCE_SELECT)->DeviceList().GetDeviceListWidget(), 0); }},
            Click("next to destination", [] { return Sensitive(Next()); }, Next),
            Click("next to description", [] { return On(CLONE_PAGE_TARGET_SELECT) && Sensitive(Next()); }, Next),
            Click("next to the question", [] { return On(CLONE_PAGE_TASK_DESCRIPTION); }, Next),
            Box("Warning", "Note:\nThis operation will delete all the data on the destination disk ,\n"
                           "please click \"Yes\" to continue or \"No\" to cancel.", DLG_RESULT_OK),
        };
    }

    StandInDisks disks;
    CMemoryVessmar tree;
    CMemoryDisk* source = nullptr;
    CMemoryDisk* target = nullptr;
    CommandPool pool;
    RecordingHelp help;
    GtkWidget* window = nullptr;
};

TEST_F(CloneWizardGui, EveryPageIsWalkedWithItsRulesAndTheRunFinishes)
{
    // Total progress goes 0, 10, 30, 60, 80, 95 and 100 over five items, with the last entry
    // carrying result 0.
    pool.timeline = {Progress(1, 0, 0, 0, 0), Progress(2, 5, 0, 10, 50), Progress(2, 5, 1, 30, 20),
                     Progress(2, 5, 2, 60, 70), Progress(2, 5, 3, 80, 10), Progress(2, 5, 4, 95, 100),
                     Progress(3, 5, 4, 100, 100, 0)};
    Run({
        {"source page, Back insensitive", [] { return On(CLONE_PAGE_SOURCE_SELECT); },
         [] { EXPECT_FALSE(Sensitive(Back())); }},
        {"the GPT disk", [] { return On(CLONE_PAGE_SOURCE_SELECT); },
         [] { ClickTreeRow(PageOf<CCloneSourceSelectPage>(CLONE_PAGE_SOURCE_SELECT)->DeviceList().GetDeviceListWidget(), 2); }},
        {"GPT refused", [] { return PageOf<CCloneSourceSelectPage>(CLONE_PAGE_SOURCE_SELECT)->DeviceList().GetSelectDisk() == 2; },
         [] {
             EXPECT_TRUE(On(CLONE_PAGE_SOURCE_SELECT));
             EXPECT_FALSE(Sensitive(Next()));
             // Return is tapped with Next insensitive; the next step checks that the wizard stayed
             // on the source page.
             gui_events::TapKey(GDK_Return); // does nothing while Next is insensitive
             // The next step's predicate waits for this F1 to start the help viewer, which proves
             // the key was handled.
             gui_events::TapKey(GDK_F1);
         }},
        {"the source disk", [] { return !g_helpRecord->topics.empty(); },
         [] {
             EXPECT_TRUE(On(CLONE_PAGE_SOURCE_SELECT)) << "Return with Next insensitive moved the wizard";
             ClickTreeRow(PageOf<CCloneSourceSelectPage>(CLONE_PAGE_SOURCE_SELECT)->DeviceList().GetDeviceListWidget(), 0); }},
        {"source page shot", [] { return Sensitive(Next()); }, [] { SaveArtifact(Dialog(), "clone-source-page.png"); }},
        Click("next", nullptr, Next),
        {"destination page", [] { return On(CLONE_PAGE_TARGET_SELECT); },
         [] {
             // Disk 0 is the source: disk 1 is preselected.
             EXPECT_EQ(PageOf<CCloneTargetSelectPage>(CLONE_PAGE_TARGET_SELECT)->DeviceList().GetSelectDisk(), 1);
             EXPECT_TRUE(Sensitive(Back()));
             SaveArtifact(Dialog(), "clone-destination-page.png");
         }},
        Click("back", nullptr, Back),
        {"source again, not initialised again", [] { return On(CLONE_PAGE_SOURCE_SELECT); },
         [] {
             EXPECT_FALSE(Sensitive(Back()));
             EXPECT_TRUE(Sensitive(Next()));
         }},
        Click("next again", nullptr, Next),
        {"the source itself", [] { return On(CLONE_PAGE_TARGET_SELECT); },
         [] { ClickTreeRow(PageOf<CCloneTargetSelectPage>(CLONE_PAGE_TARGET_SELECT)->DeviceList().GetDeviceListWidget(), 0); }},
        {"source refused as destination", [] { return !Sensitive(Next()); },
         [] { ClickTreeRow(PageOf<CCloneTargetSelectPage>(CLONE_PAGE_TARGET_SELECT)->DeviceList().GetDeviceListWidget(), 3); }},
        Click("the tiny disk", [] { return Sensitive(Next()); }, Next),
        Box(kCloneMessageTitle, kCloneTargetTooSmallText, DLG_RESULT_OK, "clone-too-small-box.png"),
        {"still on the destination page", [] { return VisibleDialog(kCloneMessageTitle) == nullptr; },
         [] {
             EXPECT_TRUE(On(CLONE_PAGE_TARGET_SELECT));
             ClickTreeRow(PageOf<CCloneTargetSelectPage>(CLONE_PAGE_TARGET_SELECT)->DeviceList().GetDeviceListWidget(), 1);
         }},
        Click("next to description", [] { return PageOf<CCloneTargetSelectPage>(CLONE_PAGE_TARGET_SELECT)->DeviceList().GetSelectDisk() == 1 && Sensitive(Next()); }, Next),
        {"description page", [] { return On(CLONE_PAGE_TASK_DESCRIPTION); },
         [] {
             // One for each of the source's four partitions.
             EXPECT_EQ(CCloneDataBase::Instance()->GetAddParNumber(), 4);
             SaveArtifact(Dialog(), "clone-description-page.png");
             gui_events::Click(Next());
         }},
        Box("Warning", "Note:\nThis operation will delete all the data on the destination disk ,\n"
                       "please click \"Yes\" to continue or \"No\" to cancel.", DLG_RESULT_CANCEL,
            "clone-delete-question-box.png"),
        Click("No kept the page; next again",
              [] { return VisibleDialog("Warning") == nullptr && On(CLONE_PAGE_TASK_DESCRIPTION); }, Next),
        Box("Warning", "Note:\nThis operation will delete all the data on the destination disk ,\n"
                       "please click \"Yes\" to continue or \"No\" to cancel.", DLG_RESULT_OK),
        {"progress page", [] { return On(CLONE_PAGE_TASK_PROGRESS); },
         [] {
             EXPECT_FALSE(Sensitive(Back()));
             EXPECT_FALSE(GTK_WIDGET_VISIBLE(W()->Footer().HelpWidget()));
             EXPECT_FALSE(GTK_WIDGET_VISIBLE(W()->Header().GetWizardHeaderInterface()));
             // Help on this page would add a second topic, which the check on help.topics after
             // the run refuses.
             gui_events::TapKey(GDK_F1); // no help here
         }},
        {"the progress shot", [] { return PageOf<CCloneTaskProgressPage>(CLONE_PAGE_TASK_PROGRESS)->TotalBar().GetPos() >= 0.6; },
         [] { SaveArtifact(Dialog(), "clone-progress-page.png"); }},
        Box("Success", kCloneSuccessText, DLG_RESULT_OK, "clone-success-box.png"),
        {"finished log", [] { return VisibleDialog("Success") == nullptr && Sensitive(Next()); },
         [] {
             CCloneTaskProgressPage* page = PageOf<CCloneTaskProgressPage>(CLONE_PAGE_TASK_PROGRESS);
             const std::string log = page->LogText();
             EXPECT_NE(log.find("Summary"), std::string::npos);
             EXPECT_NE(log.find("From : Disk 1"), std::string::npos);
             // Partitions count from 1, as on every other page.
             EXPECT_EQ(log.find("Partition: 0"), std::string::npos);
             EXPECT_NE(log.find("Partition: 4"), std::string::npos);
             EXPECT_EQ(log.find("Partition: 5"), std::string::npos) << "the boot track is never announced";
             EXPECT_FALSE(Sensitive(Quit()));
             EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(Next())), "_Finish");
             SaveArtifact(Dialog(), "clone-finished-log.png");
             gui_events::Click(Next());
         }},
    });
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
    // Only the source page's F1 started the viewer.
    EXPECT_EQ(help.topics, std::vector<std::string>{"CLONE_DISK"});
    // The destination holds the planned partitions, written once.
    EXPECT_EQ(target->writes, 2);
    // The source's last partition, at 241038 with 16002 sectors, keeps its start and size on the
    // destination.
    ASSERT_NE(target->FindByStart(241038), nullptr);
    EXPECT_EQ(target->FindByStart(241038)->d.count, 16002u);
    // The first source partition is the only one built with flags 0x01.
    EXPECT_TRUE(target->FindByStart(63)->d.active);
    // Every command object a page made was released, once.
    ASSERT_FALSE(pool.made.empty());
    for (const auto& command : pool.made)
        EXPECT_EQ(command->Releases(), 1);
    size_t copies = 0;
    for (const auto& command : pool.made)
        copies += command->CountOf(TasqueOp::AddDiskRestore);
    // One more than the four partitions, while the log checked above names none past Partition 4.
    EXPECT_EQ(copies, 5u);
}

// What the destination holds when the run stopped at its second partition: the new
// table of four, the first copied, the second started, the others not reached.
const std::string kHeldAtSecondPartition =
    "Disk 2 now holds the new partition table with 4 partitions. Partition 1 holds its cloned volume. "
    "Partition 2 holds no usable volume. Partitions 3 to 4 are empty. Clone the disk again to use it.";

// Once the engine says the run is cancelled, a box says what the destination holds;
// the wizard closes after it.
TEST_F(CloneWizardGui, CancelConfirmedMidRunSaysWhatTheDestinationHoldsAndCloses)
{
    // Forty running entries at item 1 keep the run going long enough for Cancel and its question,
    // then the state-4 entry ends it; item 1 is the second partition, matching
    // kHeldAtSecondPartition: partition 1 cloned, partition 2 unusable, 3 to 4 empty.
    pool.timeline.assign(40, Progress(2, 5, 1, 20, 40));
    pool.timeline.push_back(Progress(4, 5, 1, 20, 40, 0x00051059));
    std::vector<CloneGuiStep> steps = ToProgress();
    steps.push_back(Click("cancel", [] { return On(CLONE_PAGE_TASK_PROGRESS) && Sensitive(Quit()); }, Quit));
    steps.push_back(Box(kCloneCancelTitle, kCloneCancelText, DLG_RESULT_OK, "clone-cancel-question-box.png"));
    // The predicate also accepts a wizard that has already closed, as the run may end before this
    // step is polled.
    steps.push_back({"cancel insensitive", [] { return W() == nullptr || !Sensitive(Quit()); },
                     [] {
                         if (W() != nullptr)
                             W()->OnQuitClicked(); // a second Cancel asks nothing
                     }});
    steps.push_back(Box(kCloneCancelledTitle, std::string(kRunCancelledText) + "\n\n" + kHeldAtSecondPartition,
                        DLG_RESULT_OK, "clone-cancelled-box.png"));
    Run(steps);
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
    size_t cancels = 0;
    for (const auto& command : pool.made)
        cancels += command->CountOf(TasqueOp::RestoreUserCancel);
    // Exactly one cancel reached the engine, although Cancel was pressed twice.
    EXPECT_EQ(cancels, 1u);
}

TEST_F(CloneWizardGui, ARunTheEngineCancelsOnItsOwnIsReportedBeforeTheWizardCloses)
{
    // Both cases run in the same fixture, so pool.made grows over both runs and the cancel count
    // covers both.
    const struct {
        uint32_t result;
        const char* text; // null: the message library's text of the result
    } cases[] = {{0, kCloneEngineCancelledText}, {0x00051059, nullptr}};
    // Either way the box also says what the destination holds.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.result);
        // The timeline is set anew before each run, and only commands made after that see it.
        pool.timeline.assign(10, Progress(2, 5, 1, 20, 40));
        pool.timeline.push_back(Progress(4, 5, 1, 20, 40, k.result));
        std::string shown;
        std::vector<CloneGuiStep> steps = ToProgress();
        steps.push_back({"the box", [] { return VisibleDialog("Error") != nullptr; },
                         [&shown] {
                             shown = MessageText(VisibleDialog("Error"));
                             ClickDialogResponse(VisibleDialog("Error"), DLG_RESULT_OK);
                         }});
        Run(steps);
        if (k.text != nullptr) {
            EXPECT_EQ(shown, std::string(k.text) + "\n\n" + kHeldAtSecondPartition);
        } else {
            // The code's text where the message library has one.
            char text[301] = "";
            // 300 is passed for a 301-byte buffer, leaving room for the terminator; when the
            // library has no text the fixed text is expected instead.
            EXPECT_EQ(shown, std::string(ZeFormatFullMessage(k.result, 300, text) ? text : kCloneEngineCancelledText) +
                                 "\n\n" + kHeldAtSecondPartition);
        }
        EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
        size_t cancels = 0;
        for (const auto& command : pool.made)
            cancels += command->CountOf(TasqueOp::RestoreUserCancel);
        EXPECT_EQ(cancels, 0u);
    }
}

TEST_F(CloneWizardGui, FinishingWhileTheCancelQuestionIsOpenEndsTheQuestionAndReports)
{
    // Twenty-five running entries give time to open the cancel question; the state-3 entry with a
    // nonzero result then ends the run while that question is still unanswered.
    pool.timeline.assign(25, Progress(2, 5, 1, 20, 40));
    pool.timeline.push_back(Progress(3, 5, 4, 100, 100, 0x00051009));
    std::vector<CloneGuiStep> steps = ToProgress();
    steps.push_back(Click("cancel", [] { return On(CLONE_PAGE_TASK_PROGRESS) && Sensitive(Quit()); }, Quit));
    // No action: the question is deliberately left open for the run's end to replace.
    steps.push_back({"question up, left unanswered", [] { return VisibleDialog(kCloneCancelTitle) != nullptr; }, nullptr});
    steps.push_back({"the report replaces it", [] { return VisibleDialog("Error") != nullptr; },
                     [] {
                         EXPECT_EQ(VisibleDialog(kCloneCancelTitle), nullptr);
                         SaveArtifact(VisibleDialog("Error"), "clone-error-box.png");
                         ClickDialogResponse(VisibleDialog("Error"), DLG_RESULT_OK);
                     }});
    // The Next press that closes the wizard.
    steps.push_back(Click("finish", [] { return VisibleDialog("Error") == nullptr && Sensitive(Next()); }, Next));
    Run(steps);
    size_t cancels = 0;
    for (const auto& command : pool.made)
        cancels += command->CountOf(TasqueOp::RestoreUserCancel);
    EXPECT_EQ(cancels, 0u);
}

TEST_F(CloneWizardGui, APartitionThatCannotBeMadeLeavesTheDestinationAsItWasAndCancelCloses)
{
    target->refuseCreates = 10; // the first partition's ten attempts
    std::vector<CloneGuiStep> steps = ToProgress();
    char text[200];
    // The first partition, counted from 1 as the progress log counts them.
    std::snprintf(text, sizeof text, kClonePartitionFailedText, 1);
    steps.push_back(Box("Error", text, DLG_RESULT_OK, "clone-partition-failed-box.png"));
    steps.push_back(Click("cancel closes", [] { return VisibleDialog("Error") == nullptr && Sensitive(Quit()); }, Quit));
    Run(steps);
    // Only SetUp's write: no table was written, the tree was refreshed once, the old partition at
    // 2048 is still found and no copy started.
    EXPECT_EQ(target->writes, 1);
    EXPECT_EQ(tree.refreshes, 1);
    ASSERT_NE(target->FindByStart(2048), nullptr) << "the old partition is back";
    size_t copies = 0;
    for (const auto& command : pool.made)
        copies += command->CountOf(TasqueOp::AddDiskRestore);
    EXPECT_EQ(copies, 0u);
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
}

// The engine does not start once the destination's table is written: the box says
// why, and that the new partitions hold nothing.
TEST_F(CloneWizardGui, AnEngineThatDoesNotStartSaysTheNewPartitionsHoldNothing)
{
    // Start of the engine fails with this code; the expected reason is the message library's text,
    // or the fallback text with the code when the library has none.
    pool.executeFails = 0x00051007;
    char reason[301] = "";
    if (!ZeFormatFullMessage(pool.executeFails, 300, reason))
        std::snprintf(reason, sizeof reason, "Failed! ErrorCode:%lu", pool.executeFails);
    std::vector<CloneGuiStep> steps = ToProgress();
    steps.push_back(Box("Error",
                        std::string(reason) +
                            "\n\nDisk 2 now holds the new partition table with 4 partitions. Partition 1 "
                            "holds no usable volume. Partitions 2 to 4 are empty. Clone the disk again to use it.",
                        DLG_RESULT_OK));
    steps.push_back(Click("cancel closes", [] { return VisibleDialog("Error") == nullptr && Sensitive(Quit()); }, Quit));
    Run(steps);
    // The table was written before the engine failed to start, so partition 1 holds nothing and 2
    // to 4 are empty.
    EXPECT_EQ(target->writes, 2) << "the table was written";
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
}

TEST_F(CloneWizardGui, WithoutTheDeviceManagerTheErrorShowsAndCancelCloses)
{
    // The opener returns null here; TearDown resets it for later tests.
    SetCloneVessmarOpener(NoTree);
    std::vector<CloneGuiStep> steps = ToProgress();
    steps.push_back(Box("Error", kCloneNoManagerText, DLG_RESULT_OK));
    steps.push_back(Click("cancel closes", [] { return VisibleDialog("Error") == nullptr; }, Quit));
    Run(steps);
    // Only SetUp's write: nothing reached the destination.
    EXPECT_EQ(target->writes, 1);
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
}

TEST_F(CloneWizardGui, APlanTheDestinationCannotHoldIsRefusedOnTheDescriptionPage)
{
    // The destination page counts the FAT12 volume by its used sectors; the plan keeps
    // its full size, which the 20,000-sector disk cannot hold. The description page
    // draws no plan, says why, and keeps Next off: nothing is asked, nothing written.
    disks.disks[0].partitions = {Part(FILE_SYSTEM_FAT12, 0x01, 63, 30000, 100, true, 63)};
    // The volume ends at 63 + 30000 = 30063 sectors, past the 20000 the destination now has, while
    // its 100 used sectors fit.
    disks.disks[1].disk.TotalSectors = 20000;
    std::vector<CloneGuiStep> steps = ToProgress();
    steps.pop_back(); // no question
    steps.pop_back(); // and no Next to press on the description page
    steps.push_back({"the page says why",
                     [] {
                         return On(CLONE_PAGE_TASK_DESCRIPTION) &&
                                GTK_WIDGET_VISIBLE(PageOf<CCloneTaskDescriptionPage>(CLONE_PAGE_TASK_DESCRIPTION)
                                                       ->RefusalLabel());
                     },
                     [] {
                         gui_wait::Settle();
                         GtkWidget* why = PageOf<CCloneTaskDescriptionPage>(CLONE_PAGE_TASK_DESCRIPTION)->RefusalLabel();
                         EXPECT_STREQ(kCloneTargetTooSmallPageText, gtk_label_get_text(GTK_LABEL(why)));
                         EXPECT_FALSE(GTK_WIDGET_MAPPED(
                             PageOf<CCloneTaskDescriptionPage>(CLONE_PAGE_TASK_DESCRIPTION)->NextHintLabel()))
                             << "no line asks for the Next that is off";
                         EXPECT_FALSE(Sensitive(Next()));
                         // An insensitive Next is clicked anyway; the checks after the settle show
                         // it neither moved the page nor opened the too-small box.
                         gui_events::Click(Next());
                         gui_wait::Settle();
                         EXPECT_TRUE(On(CLONE_PAGE_TASK_DESCRIPTION)) << "an insensitive Next goes nowhere";
                         EXPECT_EQ(nullptr, VisibleDialog(kCloneMessageTitle));
                         // Quit ends the wizard so the run returns.
                         gui_events::Click(Quit());
                     }});
    Run(steps);
    EXPECT_EQ(target->writes, 1);
}

TEST_F(CloneWizardGui, TheCloseBoxActsAsCancel)
{
    Run({{"close box", [] { return On(CLONE_PAGE_SOURCE_SELECT); },
          [] {
              // Synthesizes the window manager's close request on the wizard dialog's GdkWindow.
              GdkEvent* event = gdk_event_new(GDK_DELETE);
              // The window is referenced because gdk_event_free drops a reference to it.
              event->any.window = GDK_WINDOW(g_object_ref(Dialog()->window));
              event->any.send_event = TRUE;
              gtk_main_do_event(event);
              gdk_event_free(event);
          }}});
    // Closing with the close box ends the wizard the way Cancel does and also sets the close sign.
    EXPECT_EQ(CCloneDataBase::Instance()->GetEndSign(), 1);
    EXPECT_EQ(CCloneDataBase::Instance()->GetCloseSign(), 1);
}

} // namespace
