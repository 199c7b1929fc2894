/*
 * Drives the check wizard's proceed page logic without widgets: the logic talks to a recording
 * view and wizard, a scripted command object, and a disc prompt with a fixed answer. ProceedPage
 * wires these together over a number of volume records. Each test calls InitPage to queue and
 * start the check, then Poll until it returns false, and reads what the view, wizard, command
 * object and command runner recorded. The cancel question goes through OnQuitClicked and
 * OnCancelAnswer. Disc requests from the checker's worker thread are served on the test thread
 * through discChange.Serve.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "CChkImgDiscChange.h"
#include "CChkImgProceedLogic.h"
#include "CScriptedTasque.h"
#include "ChkImgRunState.h"
#include "EnvTestRoot.h"
#include "RecordingChkImgWizard.h"
#include "RecordingEnvCommandRunner.h"

namespace {

// The text lookup handed to the logic. It writes the code as eight uppercase hex digits, so
// 0x00A50007 becomes "code 00A50007", and tests compare against it to show the lookup's text
// reached the view.
std::string ProceedTextOf(unsigned long code)
{
    char text[32];
    std::snprintf(text, sizeof text, "code %08lX", code);
    return text;
}

struct Result {
    std::string title;
    int icon;
    std::string text;
};

class RecordingView : public IChkImgProceedView {
public:
    // SetText calls go to set and AppendText calls to appended, so tests can tell a rewrite from
    // an added block.
    std::vector<SummaryText> set, appended;
    std::vector<Result> results;
    unsigned current = 0, total = 0;
    int helpHidden = 0, questionsEnded = 0;
    // Called from inside ShowResult, so a test can read state at the moment the result shows.
    std::function<void()> onResult;

    void SetText(const SummaryText& t) override { set.push_back(t); }
    void AppendText(const SummaryText& t) override { appended.push_back(t); }
    void ShowProgress(unsigned c, unsigned t) override { current = c, total = t; }
    void HideHelp() override { ++helpHidden; }
    void ShowResult(const std::string& title, int icon, const std::string& text) override
    {
        results.push_back({title, icon, text});
        if (onResult)
            onResult();
    }
    void EndCancelQuestion() override { ++questionsEnded; }
};

class Answering : public IDiscChangePrompt {
public:
    bool answer = false;
    int asked = 0;
    // Ignores its arguments, counts each question and always gives the fixed answer.
    bool Ask(const std::string&, bool, const std::string&) override
    {
        ++asked;
        return answer;
    }
};

// Unlike the GUI test's Step, this one carries the end code in Result and sets the overall and
// item percents separately.
_KS_PROGRESS_INFO Step(uint16_t item, uint32_t state, uint32_t result = 0, uint32_t total = 0, uint32_t current = 0)
{
    _KS_PROGRESS_INFO p{};
    p.CurrentItem = item;
    p.State = state;
    p.Result = result;
    p.OverallPercent = total;
    p.ItemPercent = current;
    return p;
}

// Members are built in declaration order: discChange and logic take references to the wizard,
// view, run and prompt declared above them, so that order must stay.
struct ProceedPage {
    EnvTestRoot root;
    RecordingEnvCommandRunner runner;
    RecordingChkImgWizard wizard;
    RecordingView view;
    ChkImgRunState run;
    CScriptedTasque tasque;
    Answering prompt;
    std::vector<_KS_VOLUME> records;
    std::vector<_KS_VOLUME*> volumes;
    CChkImgDiscChange discChange{&wizard, run, &prompt, false, 1};
    CChkImgProceedLogic logic{wizard, view, run, discChange, &ProceedTextOf};

    explicit ProceedPage(size_t count)
    {
        // Sized once before pointers are taken; a later resize would leave the volumes pointers
        // dangling. Letters 2, 3 and 4 show as C, D and E.
        records.resize(count);
        for (size_t i = 0; i < count; ++i) {
            records[i].DriveLetter = static_cast<uint8_t>(2 + i);
            records[i].FileSystem = 4;
            records[i].TotalSectors = 2048;
        }
        for (_KS_VOLUME& v : records)
            volumes.push_back(&v);
        // Error texts name the file part of this path, set.rvd.
        std::strcpy(wizard.info.szImagePath, "/mnt/P1/set.rvd");
        wizard.info.pVolumes = &volumes;
        wizard.info.nVolumeCount = static_cast<uint32_t>(count);
        wizard.info.pTasque = &tasque;
    }
    // Polls until the page stops; the number of polls.
    int PollToEnd()
    {
        int polls = 1;
        while (logic.Poll())
            ++polls;
        return polls;
    }
};

} // namespace

TEST(ChkImgProceedLogicTest, QueuesEveryVolumeThenStarts)
{
    ProceedPage p(3);
    // Set beforehand to show InitPage clears it.
    p.run.cancelFromCD = true;
    ASSERT_TRUE(p.logic.InitPage());
    EXPECT_FALSE(p.run.cancelFromCD.load());
    EXPECT_FALSE(p.wizard.backEnabled);
    EXPECT_FALSE(p.wizard.nextEnabled);
    EXPECT_EQ(p.wizard.nextText, "_Proceed");
    EXPECT_EQ(p.view.helpHidden, 1);
    ASSERT_EQ(p.view.set.size(), 1u);
    EXPECT_EQ(p.view.set[0][0].text, "\n  Summary\n");
    const auto added = p.tasque.CallsOf(TasqueOp::AddCheck);
    ASSERT_EQ(added.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(added[i].volume.DriveLetter, 2 + i);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckSetPromptCall), 1u);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckExecute), 1u);
    EXPECT_TRUE(p.logic.Running());
}

TEST(ChkImgProceedLogicTest, ARefusedVolumeClosesTheWizardWithoutStarting)
{
    ProceedPage p(2);
    // The failing AddCheck stops the queueing: the second volume is never added, the code's text
    // shows under "Error", the wizard closes and Execute is never called.
    p.tasque.FailCall(TasqueOp::AddCheck, 0x00A50007, 1);
    EXPECT_FALSE(p.logic.InitPage());
    ASSERT_EQ(p.view.results.size(), 1u);
    EXPECT_EQ(p.view.results[0].title, "Error");
    EXPECT_EQ(p.view.results[0].text, ProceedTextOf(0x00A50007));
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::AddCheck), 1u);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckExecute), 0u);
    EXPECT_FALSE(p.logic.Running());
}

TEST(ChkImgProceedLogicTest, OneBlockPerVolumeAsTheIndexChanges)
{
    ProceedPage p(3);
    // The item index changes twice (0 to 1 to 2), so three blocks are appended, one per volume.
    // The last step leaves progress at 100 of 100.
    p.tasque.checkTimeline = {Step(0, 1, 0, 5, 10), Step(0, 2, 0, 20, 60), Step(1, 2, 0, 50, 5),
                              Step(1, 2, 0, 60, 40), Step(2, 2, 0, 90, 99), Step(2, 3, 0, 100, 100)};
    ASSERT_TRUE(p.logic.InitPage());
    EXPECT_EQ(p.PollToEnd(), 6);
    ASSERT_EQ(p.view.appended.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::string all;
        for (const SummaryPiece& s : p.view.appended[i])
            all += s.text;
        EXPECT_NE(all.find(std::string("  Drive letter: ") + char('C' + i)), std::string::npos) << all;
    }
    EXPECT_EQ(p.view.total, 100u);
    EXPECT_EQ(p.view.current, 100u);
    ASSERT_EQ(p.view.results.size(), 1u);
    EXPECT_EQ(p.view.results[0].title, "Information");
    EXPECT_EQ(p.view.results[0].text, "Succeed in checking backup image!");
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
    // The shown index is reset to -1 at the end.
    EXPECT_EQ(p.run.lastShownIndex, -1);
    EXPECT_FALSE(p.logic.Poll()); // the poll has ended for good
}

TEST(ChkImgProceedLogicTest, AnIndexBeyondTheQueuedVolumesShowsNothing)
{
    ProceedPage p(1);
    // With one queued volume, items 1, 7 and 0xFFFF add no block; only item 0 does.
    p.tasque.checkTimeline = {Step(0, 2), Step(1, 2), Step(7, 2), Step(0xFFFF, 3)};
    ASSERT_TRUE(p.logic.InitPage());
    p.PollToEnd();
    EXPECT_EQ(p.view.appended.size(), 1u);
}

TEST(ChkImgProceedLogicTest, FailedEndShowsTheCodeOrTheDiscRefusal)
{
    for (const bool refused : {false, true}) {
        ProceedPage p(1);
        p.tasque.checkTimeline = {Step(0, 2), Step(0, 3, 0x00A61234)};
        ASSERT_TRUE(p.logic.InitPage());
        // Set after InitPage, which clears it. A refused disc replaces the checker's code with the
        // refusal's own code.
        p.run.cancelFromCD = refused;
        p.PollToEnd();
        ASSERT_EQ(p.view.results.size(), 1u);
        EXPECT_EQ(p.view.results[0].title, "Error");
        EXPECT_EQ(p.view.results[0].text, ProceedTextOf(refused ? 0x030F1607 : 0x00A61234));
    }
}

// A check that ends on damage names the damage and the set's file: a stored block
// whose bytes fail their checks or do not unpack, and one whose stream unpacks past the
// size it was written at (the container's "output filled" kind, which one changed byte
// of a compressed block gives as often as not), never a buffer or a path too short.
// The same kind from another module keeps its own text.
TEST(ChkImgProceedLogicTest, AnEndOnDamageNamesTheDamageAndTheFile)
{
    const std::string unpack = "The image file set.rvd is damaged: a block of it could not be unpacked.";
    const struct {
        unsigned long code;
        std::string text;
    } cases[] = {
        {0x008A300E, unpack},
        {0x008B3064, unpack},
        {0x0052300C, "The image file set.rvd is damaged: its data failed the image's own checks (a block or a "
                     "record of it is not as it was written)."},
        {0x00FBA00E, ProceedTextOf(0x00FBA00E)},
    };
    // SCOPED_TRACE prints the code when a case fails. Each case gets a fresh page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProceedPage p(1);
        p.tasque.checkTimeline = {Step(0, 2), Step(0, 3, c.code)};
        ASSERT_TRUE(p.logic.InitPage());
        p.PollToEnd();
        ASSERT_EQ(p.view.results.size(), 1u);
        EXPECT_EQ(p.view.results[0].title, "Error");
        EXPECT_EQ(p.view.results[0].text, c.text);
    }
}

// Without the message file (or without a text for the code) the box still says what
// failed: it names the code instead of staying empty.
TEST(ChkImgProceedLogicTest, AFailureWithoutALibraryTextNamesItsCode)
{
    ProceedPage p(1);
    // A lookup that always returns empty text: the logic then writes the code itself, in 0x form,
    // so the box is not blank.
    CChkImgProceedLogic logic{p.wizard, p.view, p.run, p.discChange, [](unsigned long) { return std::string(); }};
    p.tasque.checkTimeline = {Step(0, 2), Step(0, 3, 0x00A61234)};
    ASSERT_TRUE(logic.InitPage());
    // The refusal code, not the checker's, is the one that must appear.
    p.run.cancelFromCD = true;
    while (logic.Poll()) {
    }
    ASSERT_EQ(p.view.results.size(), 1u);
    EXPECT_EQ(p.view.results[0].title, "Error");
    EXPECT_NE(p.view.results[0].text.find("0x030F1607"), std::string::npos) << p.view.results[0].text;
}

TEST(ChkImgProceedLogicTest, CancelledEndInformsAndUnmounts)
{
    ProceedPage p(1);
    p.tasque.checkTimeline = {Step(0, 2), Step(0, 4)};
    ASSERT_TRUE(p.logic.InitPage());
    p.PollToEnd();
    ASSERT_EQ(p.view.results.size(), 1u);
    EXPECT_EQ(p.view.results[0].text, "Image check is canceled.");
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
    ASSERT_EQ(p.runner.runs.size(), 1u);
    // A cancelled end runs only the unmount script.
    EXPECT_EQ(p.runner.runs[0], (std::vector<std::string>{p.root.Root() + "/mnt/umnt"}));
}

TEST(ChkImgProceedLogicTest, CancelQuestionAnswers)
{
    ProceedPage p(1);
    p.tasque.checkTimeline = {Step(0, 2)};
    // Before the check runs, Cancel closes the wizard at once.
    EXPECT_FALSE(p.logic.OnQuitClicked());
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
    ASSERT_TRUE(p.logic.InitPage());

    // True means the question was opened. A No answer leaves the check running, with Cancel
    // enabled and polling going on.
    ASSERT_TRUE(p.logic.OnQuitClicked());
    p.logic.OnCancelAnswer(false);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckUserCancel), 0u);
    EXPECT_TRUE(p.wizard.cancelEnabled);
    EXPECT_TRUE(p.logic.Poll());

    ASSERT_TRUE(p.logic.OnQuitClicked());
    // Yes asks the checker to cancel and disables Cancel. The one-step timeline has no end yet, so
    // Poll keeps going.
    p.logic.OnCancelAnswer(true);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckUserCancel), 1u);
    EXPECT_FALSE(p.wizard.cancelEnabled);
    // The wizard stays until the checker reports the cancel.
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
    EXPECT_TRUE(p.logic.Poll());
}

TEST(ChkImgProceedLogicTest, TheFinishingPollEndsAnOpenQuestionOnce)
{
    ProceedPage p(1);
    p.tasque.checkTimeline = {Step(0, 2), Step(0, 3)};
    ASSERT_TRUE(p.logic.InitPage());
    ASSERT_TRUE(p.logic.OnQuitClicked()); // the question box runs...
    EXPECT_FALSE(p.logic.OnQuitClicked()); // ...and a second Cancel asks nothing more
    int endedBeforeResult = -1;
    // Captures how many questions were ended at the moment the result shows; 1 proves the question
    // closed before the result box.
    p.view.onResult = [&] { endedBeforeResult = p.view.questionsEnded; };
    p.PollToEnd(); // ...while the check ends
    EXPECT_EQ(endedBeforeResult, 1);
    EXPECT_EQ(p.view.questionsEnded, 1);
    EXPECT_FALSE(p.logic.QuestionOpen());
    // The box returns late with Yes: the finished check is not cancelled.
    p.logic.OnCancelAnswer(true);
    EXPECT_EQ(p.tasque.CountOf(TasqueOp::CheckUserCancel), 0u);
    EXPECT_TRUE(p.wizard.cancelEnabled);
    EXPECT_EQ(p.view.questionsEnded, 1);
    EXPECT_EQ(p.wizard.Count("DestoryDlg"), 1u);
}

TEST(ChkImgProceedLogicTest, DiscRequestsFromTheCheckersThread)
{
    struct Case {
        unsigned long message;
        bool answer;
        unsigned long result;
        bool cancelled;
    };
    // A file request answered yes gives 0. A refused disc gives a code and marks the run
    // cancelled. An unknown message 2 is answered with a code without asking.
    const Case cases[] = {{CD_CHANGE_MSG_FILE, true, 0, false},
                          {CD_CHANGE_MSG_DISC, false, 0x00DB1607, true},
                          {2, true, 0x00E01607, false}};
    for (const Case& c : cases) {
        ProceedPage p(1);
        p.prompt.answer = c.answer;
        ScriptedCallback request;
        request.message = c.message;
        std::wcsncpy(request.data.Name, L"set02.rvd", CD_CHANGE_NAME_CHARS);
        p.tasque.checkRequests = {request};
        ASSERT_TRUE(p.logic.InitPage());
        // The checker's worker asks from its own thread. This thread serves requests until an
        // answer is recorded, yielding between tries.
        while (p.tasque.CallbackAnswers().empty()) {
            p.discChange.Serve();
            std::this_thread::yield();
        }
        // Joins the worker before its answers are read, so it has finished with them.
        p.tasque.JoinWorker();
        EXPECT_EQ(p.tasque.CallbackAnswers(), std::vector<unsigned long>{c.result}) << c.message;
        EXPECT_EQ(p.run.cancelFromCD.load(), c.cancelled);
        EXPECT_EQ(p.prompt.asked, c.result == 0x00E01607 ? 0 : 1);
    }
}
