/*
 * Tests CRestoreRunMonitor through RecordingView, which logs or stores every call the monitor
 * makes on its IRestoreRunView. Each test builds a monitor from the view, a flag that the cases
 * call disk (true selects kDiskSuccessText on success), and a message lookup. It then feeds
 * records built by Progress and calls OnQuit and OnCancelAnswer as the user would. The checks
 * cover the OnProgress return value (true while polling goes on), the result box's title, icon and
 * text, and the order of cleanup, result box and closing.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "CRestoreRunMonitor.h"
#include "KSResult.h"

namespace {

// The log keeps the order of one-off actions, and the other calls only store their latest
// arguments. The initial values of -1 show that a call never came, and Cancel starts enabled and
// Next disabled so that a change by the monitor can be seen.
class RecordingView : public IRestoreRunView {
public:
    std::vector<std::string> log;
    std::string total, item, resultTitle, resultText;
    double totalFraction = -1, itemFraction = -1;
    int resultIcon = -1;
    bool cancelEnabled = true, nextEnabled = false;

    void UpdateProInfo(const std::string& t, double tf, const std::string& i, double itf) override
    {
        total = t;
        totalFraction = tf;
        item = i;
        itemFraction = itf;
    }
    void ShowItemDetails(int index) override { log.push_back("details " + std::to_string(index)); }
    void EnableCancel(bool e) override { cancelEnabled = e; }
    void EnableNext(bool e) override { nextEnabled = e; }
    void CloseCancelQuestion() override { log.push_back("close question"); }
    void ShowResult(const std::string& title, int icon, const std::string& text) override
    {
        log.push_back("result");
        resultTitle = title;
        resultIcon = icon;
        resultText = text;
    }
    // Logged as "umnt" so tests can check that cleanup comes before the result box or the closing.
    void RunCleanup() override { log.push_back("umnt"); }
    void CloseWizard() override { log.push_back("close wizard"); }
    void TellEngineCancel() override { log.push_back("engine cancel"); }
    void AnswerDiscRequestCancel() override { log.push_back("disc cancel"); }
};

// Zero-initializes the record, then sets the state and the defaults: item 0 of 2, 40% overall, 80%
// for the item, result 0, and item text "NTFS".
KSProgressInfoT<wchar_t> Progress(uint32_t state, uint16_t current = 0, uint16_t count = 2, uint32_t total = 40,
                                  uint32_t item = 80, uint32_t result = 0)
{
    KSProgressInfoT<wchar_t> p{};
    p.State = state;
    p.CurrentItem = current;
    p.ItemCount = count;
    p.OverallPercent = total;
    p.ItemPercent = item;
    p.Result = result;
    std::wcscpy(p.Text, L"NTFS");
    return p;
}

// Message lookup for the tests: the code in decimal after "text of ", so each expected text can be
// rebuilt from its code.
std::string Message(uint32_t code)
{
    return "text of " + std::to_string(code);
}

TEST(RestoreRunMonitor, PollsShowProgressUntilTheRunEnds)
{
    RecordingView view;
    CRestoreRunMonitor m(view, false, Message);
    // The initializing poll shows "Initialize!" and zero fractions, although the record carries 40
    // and 80 percent.
    EXPECT_TRUE(m.OnProgress(Progress(RESTORE_STATE_INITIALIZE)));
    EXPECT_EQ("Initialize!", view.total);
    EXPECT_EQ(0.0, view.totalFraction);
    EXPECT_EQ(0.0, view.itemFraction);
    EXPECT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING, 1)));
    EXPECT_EQ("Total progress: 40%", view.total);
    EXPECT_EQ("NTFS: 80%", view.item);
    // 40 percent overall becomes the fraction 0.4.
    EXPECT_DOUBLE_EQ(0.4, view.totalFraction);
    // An index equal to the item count adds no details.
    EXPECT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING, 2, 2)));
    // After three polls the log holds only the details for item 1.
    EXPECT_EQ(std::vector<std::string>{"details 1"}, view.log);
    // A finished record ends polling. Its item line reads "NTFS:100%", without the space the
    // running line has.
    EXPECT_FALSE(m.OnProgress(Progress(RESTORE_STATE_FINISH, 1, 2, 100, 100)));
    EXPECT_EQ("Succeed", view.resultTitle);
    EXPECT_EQ(0, view.resultIcon);
    EXPECT_EQ(CRestoreRunMonitor::kSuccessText, view.resultText);
    EXPECT_EQ("NTFS:100%", view.item);
    EXPECT_FALSE(view.cancelEnabled);
    EXPECT_TRUE(view.nextEnabled);
    EXPECT_EQ(CRestoreRunMonitor::kFinished, m.GetState());
    // Cancel on a finished run closes the wizard.
    EXPECT_FALSE(m.OnQuit());
    EXPECT_EQ("close wizard", view.log.back());
}

TEST(RestoreRunMonitor, ResultBoxesByOutcome)
{
    // Each case gives the disk flag, the engine result and the expected title, icon and text.
    struct Case { bool disk; uint32_t result; const char* title; int icon; std::string text; };
    const Case cases[] = {
        {false, 0, "Succeed", 0, CRestoreRunMonitor::kSuccessText},
        {true, 0, "Succeed", 4, CRestoreRunMonitor::kDiskSuccessText},
        {true, 0x0123A05B, "Error", 3, Message(0x0123A05B)},
        // A stored block of the set that unpacks past its size is a block that does not
        // unpack, not a path or buffer too short.
        {false, static_cast<uint32_t>(KSMakeResult(77, KS_MODULE_CONTAINER, 0x00E)), "Error", 3,
         Message(static_cast<uint32_t>(KSMakeResult(77, KS_MODULE_CONTAINER, 0x064)))},
    };
    for (const Case& c : cases) {
        RecordingView view;
        CRestoreRunMonitor m(view, c.disk, Message);
        // The return value is ignored: only the box a finished record produces is checked.
        m.OnProgress(Progress(RESTORE_STATE_FINISH, 1, 1, 100, 100, c.result));
        EXPECT_EQ(c.title, view.resultTitle);
        EXPECT_EQ(c.icon, view.resultIcon);
        EXPECT_EQ(c.text, view.resultText);
    }
}

// A failure once the run's partition table was written also says what the disk now
// holds: which partitions hold their restored volume, which one holds none and which
// are empty. A boot-record run leaves the table alone and says nothing of it.
TEST(RestoreRunMonitor, AFailureAfterTheTableWasWrittenSaysWhatTheDiskNowHolds)
{
    struct Case {
        const char* what;
        WrittenTarget target;
        uint16_t failedItem, items;
        uint32_t state;
        std::string added; // "" for none
    };
    // Every case fails with 0x0123A05B. The box text is that code's message, followed by a blank
    // line and the disk sentences when a table was written.
    const Case cases[] = {
        {"one partition", {true, "Disk 2", {61584}}, 0, 1, RESTORE_STATE_FINISH,
         "Disk 2 now holds the new partition (30.07 MB) in its partition table, but the partition holds no "
         "usable volume. Restore it again from a sound image, or delete the partition."},
        {"a disk, at its second partition", {true, "Disk 1", {32768, 69632, 8192}}, 1, 4, RESTORE_STATE_FINISH,
         "Disk 1 now holds the new partition table with 3 partitions. Partition 1 holds its restored volume. "
         "Partition 2 holds no usable volume. Partition 3 is empty. Restore the disk again from a sound image."},
        {"a disk, at its first partition", {true, "Disk 1", {32768, 69632, 8192}}, 0, 4, RESTORE_STATE_FINISH,
         "Disk 1 now holds the new partition table with 3 partitions. Partition 1 holds no usable volume. "
         "Partitions 2 to 3 are empty. Restore the disk again from a sound image."},
        {"a disk, at its boot record", {true, "Disk 1", {32768, 69632}}, 2, 3, RESTORE_STATE_FINISH,
         "Disk 1 now holds the new partition table with 2 partitions. Partitions 1 to 2 hold their restored "
         "volumes. The disk's boot record was not restored."},
        {"a refused disc ends the run", {true, "Disk 2", {61584}}, 0, 1, RESTORE_STATE_USER_CANCEL,
         "Disk 2 now holds the new partition (30.07 MB) in its partition table, but the partition holds no "
         "usable volume. Restore it again from a sound image, or delete the partition."},
        {"the boot record alone", {false, "Disk 1", {}}, 0, 1, RESTORE_STATE_FINISH, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView view;
        CRestoreRunMonitor m(view, false, Message);
        m.SetWrittenTarget(c.target);
        m.OnProgress(Progress(c.state, c.failedItem, c.items, 40, 50, 0x0123A05B));
        EXPECT_EQ("Error", view.resultTitle);
        // The box text is the message, a blank line, then the sentences.
        EXPECT_EQ(c.added.empty() ? Message(0x0123A05B) : Message(0x0123A05B) + "\n\n" + c.added, view.resultText);
    }
}

// Without the message file (or without a text for the code) the box still says what
// failed: it names the code instead of staying empty.
TEST(RestoreRunMonitor, AFailureWithoutALibraryTextNamesItsCode)
{
    RecordingView view;
    // The lookup returns empty text for every code.
    CRestoreRunMonitor m(view, false, [](uint32_t) { return std::string(); });
    m.OnProgress(Progress(RESTORE_STATE_FINISH, 1, 1, 100, 100, 0x00A34607));
    EXPECT_EQ("Error", view.resultTitle);
    // The code appears as "0x" followed by eight upper-case hex digits.
    EXPECT_NE(std::string::npos, view.resultText.find("0x00A34607")) << view.resultText;
}

// The wizard closes only once the engine has ended: a cancel tells the engine and
// answers a waiting disc request, then polls on with Cancel disabled.
TEST(RestoreRunMonitor, CancelWaitsForTheEngineToStop)
{
    RecordingView view;
    CRestoreRunMonitor m(view, false, Message);
    m.OnProgress(Progress(RESTORE_STATE_RUNNING));
    // The first OnQuit during a run asks a question (returns true) and disables Cancel at once.
    ASSERT_TRUE(m.OnQuit());
    EXPECT_FALSE(view.cancelEnabled);
    // A yes answer tells the engine, then answers a waiting disc request, in that order.
    m.OnCancelAnswer(true);
    EXPECT_EQ((std::vector<std::string>{"engine cancel", "disc cancel"}), view.log);
    EXPECT_FALSE(view.cancelEnabled);
    EXPECT_FALSE(m.OnQuit()) << "a second cancel asks nothing";
    EXPECT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING))) << "still polling";
    EXPECT_EQ(2u, view.log.size()) << "not closed while the engine runs";
    // The cancel record ends polling. Cleanup comes before closing, and no box appears since no
    // target was set.
    EXPECT_FALSE(m.OnProgress(Progress(RESTORE_STATE_USER_CANCEL)));
    EXPECT_EQ((std::vector<std::string>{"engine cancel", "disc cancel", "umnt", "close wizard"}), view.log);
    EXPECT_EQ(CRestoreRunMonitor::kClosed, m.GetState());
}

// A run the user cancelled after its partition table was written says what the disk
// now holds before the wizard closes: the partitions done hold their volumes, the one
// the run stopped in holds none (unless the engine marks it complete: it ended before
// it saw the cancel), the rest are empty. Without a table written nothing is said.
TEST(RestoreRunMonitor, ACancelAfterTheTableWasWrittenSaysWhatTheDiskNowHolds)
{
    struct Case {
        const char* what;
        WrittenTarget target;
        uint16_t stoppedItem;
        uint32_t itemPercent;
        std::string held; // "" for no box
    };
    const WrittenTarget disk{true, "Disk 1", {32768, 69632, 8192}, false, true};
    const Case cases[] = {
        {"in the second partition", disk, 1, 40,
         "Disk 1 now holds the new partition table with 3 partitions. Partition 1 holds its restored volume. "
         "Partition 2 holds no usable volume. Partition 3 is empty. Restore the disk again to use it."},
        {"after the second partition ended", disk, 1, 100,
         "Disk 1 now holds the new partition table with 3 partitions. Partitions 1 to 2 hold their restored "
         "volumes. Partition 3 is empty. Restore the disk again to use it."},
        {"after the last partition ended", disk, 2, 100,
         "Disk 1 now holds the new partition table with 3 partitions. Partitions 1 to 3 hold their restored "
         "volumes. The disk's boot record was not restored."},
        {"a partition restore, in its volume", {true, "Disk 2", {61584}}, 0, 2,
         "Disk 2 now holds the new partition (30.07 MB) in its partition table, but the partition holds no "
         "usable volume. Restore it again, or delete the partition."},
        {"a partition restore that ended first", {true, "Disk 2", {61584}}, 0, 100,
         "Disk 2 now holds the new partition table with 1 partition. Partition 1 holds its restored volume."},
        {"the boot record alone", {false, "Disk 1", {}}, 0, 40, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView view;
        // Every case builds the monitor with the disk flag true.
        CRestoreRunMonitor m(view, true, Message);
        m.SetWrittenTarget(c.target);
        // The running poll records the item the run stops in, out of 4 items.
        ASSERT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING, c.stoppedItem, 4)));
        ASSERT_TRUE(m.OnQuit());
        m.OnCancelAnswer(true);
        // The cancel record gives the stopped item's percent. At 100 that item counts as done:
        // stopped at item 1, partitions 1 to 2 are restored and 3 is empty; at 40, partition 2
        // holds no volume.
        EXPECT_FALSE(m.OnProgress(Progress(RESTORE_STATE_USER_CANCEL, c.stoppedItem, 4, 30, c.itemPercent, 0x00051059)));
        EXPECT_EQ(CRestoreRunMonitor::kClosed, m.GetState());
        EXPECT_EQ("close wizard", view.log.back());
        if (c.held.empty()) {
            // The title keeps RecordingView's empty default, so no box was shown.
            EXPECT_EQ("", view.resultTitle);
            continue;
        }
        EXPECT_EQ(CRestoreRunMonitor::kCancelledTitle, view.resultTitle);
        // The box text is kRunCancelledText, a blank line, then the disk sentences.
        EXPECT_EQ(std::string(kRunCancelledText) + "\n\n" + c.held, view.resultText);
        EXPECT_EQ("result", view.log[view.log.size() - 2]) << "the box comes before the wizard closes";
    }
}

// A cancel that reached the engine after its last item had ended stops nothing: the
// box says the run had finished before the cancel could stop it, what the disk now
// holds and the run's own success text, before the wizard closes as asked; a run
// that failed meanwhile shows its failure.
TEST(RestoreRunMonitor, ACancelAfterTheRunEndedSaysItFinishedFirst)
{
    // The whole disk expects the finished-first text, the disk sentence, then kDiskSuccessText.
    // The partition case ends with its disk sentence. The failed run, with no table, shows only
    // its message under "Error".
    const struct {
        const char* what;
        bool disk;
        WrittenTarget target;
        uint32_t result;
        std::string title, text;
    } cases[] = {
        {"a whole disk", true, {true, "Disk 3", {32768, 69632}, false, true}, 0, "Succeed",
         std::string(kRunFinishedBeforeCancelText) +
             "\n\nDisk 3 now holds the new partition table with 2 partitions, each holding its restored volume, and "
             "the disk's boot record was restored.\n\n" + CRestoreRunMonitor::kDiskSuccessText},
        {"a partition onto free space", false, {true, "Disk 2", {61584}}, 0, "Succeed",
         std::string(kRunFinishedBeforeCancelText) +
             "\n\nDisk 2 now holds the new partition table with 1 partition, which holds its restored volume."},
        {"a failed run", false, {false, "Disk 2", {}}, 0x0123A05B, "Error", Message(0x0123A05B)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingView view;
        CRestoreRunMonitor m(view, c.disk, Message);
        m.SetWrittenTarget(c.target);
        // The run is polled at item 0 of 2 and then cancelled; the finished record at item 2 of 2
        // and 100% shows that the run ended before the cancel took effect.
        ASSERT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING, 0, 2)));
        ASSERT_TRUE(m.OnQuit());
        m.OnCancelAnswer(true);
        EXPECT_FALSE(m.OnProgress(Progress(RESTORE_STATE_FINISH, 2, 2, 100, 100, c.result)));
        EXPECT_EQ(c.title, view.resultTitle);
        EXPECT_EQ(c.text, view.resultText);
        ASSERT_GE(view.log.size(), 2u);
        EXPECT_EQ("result", view.log[view.log.size() - 2]) << "the box comes before the wizard closes";
        EXPECT_EQ("close wizard", view.log.back());
    }
}

TEST(RestoreRunMonitor, NoToTheQuestionGoesOn)
{
    RecordingView view;
    CRestoreRunMonitor m(view, false, Message);
    // OnQuit asks even before any progress has come.
    ASSERT_TRUE(m.OnQuit());
    // Answering no re-enables Cancel, logs nothing, and polling goes on.
    m.OnCancelAnswer(false);
    EXPECT_TRUE(view.cancelEnabled);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(m.OnProgress(Progress(RESTORE_STATE_RUNNING)));
}

TEST(RestoreRunMonitor, AnOpenQuestionIsClosedBeforeTheResultShows)
{
    RecordingView view;
    CRestoreRunMonitor m(view, false, Message);
    ASSERT_TRUE(m.OnQuit());
    // A finished record while the question is open closes the question before the box shows.
    m.OnProgress(Progress(RESTORE_STATE_FINISH, 1, 1, 100, 100));
    EXPECT_EQ((std::vector<std::string>{"close question", "result"}), view.log);
    // The question's late answer changes nothing.
    m.OnCancelAnswer(true);
    EXPECT_EQ(2u, view.log.size());
}

TEST(RestoreRunMonitor, EngineSideCancelSaysSoAndKeepsTheWizardOpen)
{
    const struct {
        uint32_t result;
        std::string text;
    } cases[] = {
        {0, CRestoreRunMonitor::kEngineCancelledText},
        {0x00051059, Message(0x00051059)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.result);
        RecordingView view;
        CRestoreRunMonitor m(view, false, Message);
        // A cancel the user never asked for ends polling with cleanup first and then the box.
        EXPECT_FALSE(m.OnProgress(Progress(RESTORE_STATE_USER_CANCEL, 0, 2, 40, 80, k.result)));
        EXPECT_EQ((std::vector<std::string>{"umnt", "result"}), view.log);
        EXPECT_EQ("Error", view.resultTitle);
        EXPECT_NE(std::string::npos, view.resultText.find(k.text)) << view.resultText;
        // Next is enabled and the wizard stays open; the next OnQuit closes it without asking.
        EXPECT_TRUE(view.nextEnabled);
        EXPECT_FALSE(m.OnQuit());
        EXPECT_EQ("close wizard", view.log.back());
    }
}

} // namespace
