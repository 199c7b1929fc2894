// The summary and progress pages under Xvfb: real clicks on the wizard's buttons,
// the result box answered on screen, the bars read back; each page saved as a
// picture in the build tree's artifacts.
#include <gtest/gtest.h>

#include <algorithm>

#include "CDisplayInfoPage.h"
#include "CFinishProcessPage.h"
#include "CProgressBar.h"
#include "CRestoreRunMonitor.h"
#include "CRecordingWizard.h"
#include "DiskTasque.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ModalDialogAnswerer.h"
#include "PixelSnapshot.h"
#include "vessmar/IPartitionTableChainWriter.h"

namespace {

// 255 * 63 = 16065 sectors per cylinder; each start and size below is a multiple of it, e.g. the
// target at cylinder 2 starts at sector 32130.
constexpr uint64_t kCylinderSectors = 255 * 63;

// An in-memory disk whose table chain can be written (and counts the writes).
class WritableDisk : public FakeDisk, public IPartitionTableChainWriter {
public:
    using FakeDisk::FakeDisk;
    // Counts each Write call, so the tests can tell whether the table chain was written and how
    // many times.
    int writes = 0;
    // Answers the table-chain writer key with this object and passes every other key on to
    // FakeDisk.
    IObject* GetInterface(const char* key) override
    {
        if (IsKey<IPartitionTableChainWriter>(key))
            return static_cast<IPartitionTableChainWriter*>(this);
        return FakeDisk::GetInterface(key);
    }
    // Fixed reference counts that free nothing: the disk is a fixture member and the fixture owns
    // its lifetime.
    unsigned long Release() override { return 1; }
    unsigned long AddRef() override { return 1; }
    unsigned long ObjectReserved3() override { return 0; }
    unsigned long ObjectReserved4() override { return 0; }
    // Records the write and returns 0 without touching any partition data.
    unsigned long Write() override
    {
        ++writes;
        return 0;
    }
};

// A failed ASSERT here returns from this helper only; the calling test runs on.
void SaveArtifact(GtkWidget* widget, const char* name)
{
    PixelSnapshot shot = PixelSnapshot::OfWidget(widget);
    ASSERT_TRUE(shot.Valid());
    const std::string folder = RVD_ARTIFACTS_DIR;
    // Creates the folder and any missing parents before saving.
    g_mkdir_with_parents(folder.c_str(), 0755);
    shot.SaveForInspection((folder + "/" + name).c_str());
}

// Fixture: a target disk holding a 4-cylinder partition at cylinder 2, one NTFS volume to restore
// into it, and a 640x430 window that receives one page.
class RunPagesGui : public GuiTest {
protected:
    CRecordingWizard wizard;
    // 100 cylinders = 1,606,500 sectors.
    WritableDisk disk{100 * kCylinderSectors};
    // Tests push progress reports onto tasque.timeline and read back tasque.calls and
    // tasque.executes.
    DiskTasque tasque{disk};
    _KS_VOLUME volume{};
    GtkWidget* window = nullptr;

    void SetUp() override
    {
        GuiTest::SetUp();
        volume.FileSystem = KS_FS_NTFS;
        volume.Flags = KS_VOLFLAG_PRIMARY;
        // One track short of the 4-cylinder partition: 64260 - 63 = 64197 sectors, starting at
        // sector 63.
        volume.TotalSectors = 4 * kCylinderSectors - 63;
        volume.UsedSectors = 30000;
        volume.HiddenPlusTotal = 4 * kCylinderSectors;
        volume.PartitionStart = volume.PartitionStartLow = 63;
        volume.PartitionType = 0x07;
        volume.SectorsPerTrack = 63;
        // The partition as already made: cylinders 2..5, which is where the target and the new
        // partition below point.
        FakePartitionData made;
        made.start = 2 * kCylinderSectors;
        made.count = 4 * kCylinderSectors;
        made.type = 0x07;
        disk.Add(made);
        TagRestoreInfo& info = wizard.info;
        info.pTasque = &tasque;
        info.bMakePrimary = 1;
        info.SetVolumes({&volume});
        info.SetImagePath("/mnt/P2/images/source.rvd");
        info.targetPartition.StartSector = 2 * kCylinderSectors;
        info.targetPartition.SectorCount = 4 * kCylinderSectors;
        info.llNewPartitionStart = 2 * kCylinderSectors;
        info.llNewPartitionSectors = 4 * kCylinderSectors;
        info.newPartition.FileSystem = 3;
        info.newPartition.FirstSector = 2 * kCylinderSectors;
        // 6 * 16065 - 1 = 96389, so the new partition spans the same 4 cylinders as made.start and
        // made.count.
        info.newPartition.LastSector = 6 * kCylinderSectors - 1;
        info.newPartition.Primary = 1;
        // The summary test looks for this '*' after "Drive letter:".
        info.newPartition.DriveLetter = '*';
        info.pTargetItem = &disk;
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 430);
    }
    void TearDown() override
    {
        // Destroying the toplevel also takes down the page packed into it, before GuiTest tears
        // down.
        if (window != nullptr)
            gtk_widget_destroy(window);
        GuiTest::TearDown();
    }
    // Appends one progress report with the overall and item percents; reports stay in the order
    // pushed, so each test pushes them before InitPage starts the run.
    void Progress(uint32_t state, uint32_t total, uint32_t item)
    {
        _KS_PROGRESS_INFO p{};
        p.State = state;
        p.ItemCount = 1;
        p.OverallPercent = total;
        p.ItemPercent = item;
        tasque.timeline.push_back(p);
    }
};

TEST_F(RunPagesGui, SummaryShowsThePlannedRestore)
{
    CDisplayInfoPage page(&wizard);
    gtk_container_add(GTK_CONTAINER(window), page.GetPage());
    page.InitPage();
    // ASSERT: without a shown window nothing later in the test means anything.
    ASSERT_TRUE(ShowAndSettle(window));
    const std::string text = page.Summary().Text();
    EXPECT_NE(std::string::npos, text.find(" Restore partition")) << text;
    EXPECT_NE(std::string::npos, text.find("     Drive letter:  *")) << text;
    // The summary page relabels the wizard's Next button, and CRecordingWizard keeps that label in
    // nextText.
    EXPECT_EQ("_Proceed", wizard.nextText);
    SaveArtifact(window, "restore-summary-page.png");
}

TEST_F(RunPagesGui, ProgressPageRunsToTheResultBox)
{
    // Running at 50% overall and 25% item, then finish at 100%, which leaves the total bar at 1.0.
    Progress(RESTORE_STATE_RUNNING, 50, 25);
    Progress(RESTORE_STATE_FINISH, 100, 100);
    CFinishProcessPage page(&wizard);
    gtk_container_add(GTK_CONTAINER(window), page.GetPage());
    ASSERT_TRUE(ShowAndSettle(window));
    // Set up before InitPage, because the result box is modal and opens during the run. The
    // handler saves the box's picture, then answers it with response 0.
    ModalDialogAnswerer answer([](GtkDialog* dialog) {
        PixelSnapshot shot = PixelSnapshot::OfWidget(GTK_WIDGET(dialog));
        const std::string folder = RVD_ARTIFACTS_DIR;
        g_mkdir_with_parents(folder.c_str(), 0755);
        shot.SaveForInspection((folder + "/restore-result-box.png").c_str());
        ModalDialogAnswerer::ClickResponse(0)(dialog);
    });
    page.InitPage();
    // InitPage has already written the chain once and started one run before any progress is
    // polled.
    EXPECT_EQ(1, disk.writes) << "the table chain is written once, before the run";
    EXPECT_EQ(1, tasque.executes);
    // Polling stops once the finish report is read and the result box answered.
    ASSERT_TRUE(gui_wait::Until([&] { return !page.Polling(); }, 10000));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ("Succeed", answer.Title());
    // 100 overall percent reads back as 1.0.
    EXPECT_DOUBLE_EQ(1.0, page.TotalBar()->GetPos());
    EXPECT_TRUE(wizard.nextEnabled);
    EXPECT_FALSE(wizard.cancelEnabled);
    gui_wait::Settle();
    SaveArtifact(window, "restore-progress-page.png");
}

TEST_F(RunPagesGui, AFailedPreparationShowsTheErrorAndWritesNothing)
{
    // Preparation fails at FindPartition, so the error box comes from inside InitPage, and the
    // answerer must already be set up.
    tasque.failing = "FindPartition";
    CFinishProcessPage page(&wizard);
    gtk_container_add(GTK_CONTAINER(window), page.GetPage());
    ASSERT_TRUE(ShowAndSettle(window));
    ModalDialogAnswerer answer(ModalDialogAnswerer::ClickResponse(0));
    page.InitPage();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ("Error", answer.Title());
    // Nothing written, no run, no polling.
    EXPECT_EQ(0, disk.writes);
    EXPECT_EQ(0, tasque.executes);
    EXPECT_FALSE(page.Polling());
}

TEST_F(RunPagesGui, CancelAskedAndTheWizardClosesOnceTheEngineStopped)
{
    // Only a running report: the run stays in progress while the cancel is asked.
    Progress(RESTORE_STATE_RUNNING, 10, 10);
    CFinishProcessPage page(&wizard);
    gtk_container_add(GTK_CONTAINER(window), page.GetPage());
    ASSERT_TRUE(ShowAndSettle(window));
    page.InitPage();
    {
        // The scope ends this answerer before the next one is set up for the closing box.
        ModalDialogAnswerer yes(ModalDialogAnswerer::ClickResponse(0));
        // Asks "Cancel operation"; response 0 is the yes, which sends RestoreUserCancel exactly
        // once.
        page.OnQuitClicked();
        EXPECT_EQ("Cancel operation", yes.Title());
    }
    EXPECT_EQ(1, std::count(tasque.calls.begin(), tasque.calls.end(), "RestoreUserCancel"));
    EXPECT_FALSE(wizard.cancelEnabled);
    // Lets the page poll while only the running report is there: the wizard must not close before
    // the engine reports the stop.
    gui_wait::Settle(300, 600);
    EXPECT_EQ(0u, wizard.Count("DestoryDlg")) << "the engine still runs";
    tasque.timeline.clear();
    {
        // The new partition holds no volume now: a box says so before the wizard closes.
        ModalDialogAnswerer ok(ModalDialogAnswerer::ClickResponse(0)); // OK
        // Pushed only once the OK answerer exists, so the cancelled box that follows gets
        // answered.
        Progress(RESTORE_STATE_USER_CANCEL, 10, 10);
        ASSERT_TRUE(gui_wait::Until([&] { return !page.Polling(); }, 5000));
        EXPECT_EQ(CRestoreRunMonitor::kCancelledTitle, ok.Title());
    }
    // The wizard closed exactly once.
    EXPECT_EQ(1u, wizard.Count("DestoryDlg"));
}

// A visible dialog with this title, among every window of the process.
GtkWidget* ShownDialog(const char* title)
{
    GtkWidget* found = nullptr;
    // The list is new and its windows are not referenced by it, so only the list is freed.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr; it = it->next) {
        GtkWidget* w = GTK_WIDGET(it->data);
        const gchar* t = GTK_IS_DIALOG(w) ? gtk_window_get_title(GTK_WINDOW(w)) : nullptr;
        // Only a visible, mapped dialog counts; a later match overwrites an earlier one.
        if (t != nullptr && std::string(t) == title && GTK_WIDGET_VISIBLE(w) && gtk_widget_get_mapped(w))
            found = w;
    }
    g_list_free(toplevels);
    return found;
}

// The run ends while the cancel question is up, unanswered: the question leaves the
// screen before the result box comes, and the result is the run's own.
TEST_F(RunPagesGui, TheCancelQuestionLeftOpenIsClosedBeforeTheResultBox)
{
    // Running at 10 and 60, then finish. The question is left unanswered, so the run's end must be
    // what closes it.
    Progress(RESTORE_STATE_RUNNING, 10, 10);
    Progress(RESTORE_STATE_RUNNING, 60, 60);
    Progress(RESTORE_STATE_FINISH, 100, 100);
    CFinishProcessPage page(&wizard);
    gtk_container_add(GTK_CONTAINER(window), page.GetPage());
    ASSERT_TRUE(ShowAndSettle(window));
    page.InitPage();
    // Flags set by the timer and read after OnQuitClicked returns; the struct outlives the timer,
    // which is removed first.
    struct Watch {
        bool asked = false, resultSeen = false, questionBehind = false;
    } watch;
    // Every 20 ms, inside the question's modal loop, the timer notes whether the question is
    // shown. When "Succeed" appears, it records whether the question is still shown and answers
    // the box with 0. Returning TRUE keeps the timer until g_source_remove.
    const guint timer = g_timeout_add(
        20,
        +[](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            if (ShownDialog("Cancel operation") != nullptr)
                w->asked = true;
            if (GtkWidget* result = ShownDialog("Succeed")) {
                w->resultSeen = true;
                w->questionBehind = ShownDialog("Cancel operation") != nullptr;
                gtk_dialog_response(GTK_DIALOG(result), 0);
            }
            return TRUE;
        },
        &watch);
    // The question runs here until the run's end takes it away.
    page.OnQuitClicked();
    g_source_remove(timer);
    EXPECT_TRUE(watch.asked);
    EXPECT_TRUE(watch.resultSeen);
    EXPECT_FALSE(watch.questionBehind) << "the cancel question stayed on screen behind the result";
    // The question was never answered yes, so no cancel reached the engine.
    EXPECT_EQ(0, std::count(tasque.calls.begin(), tasque.calls.end(), "RestoreUserCancel"));
    EXPECT_EQ(nullptr, ShownDialog("Cancel operation"));
}

} // namespace
