/*
 * Drives the restore progress page from the engine's progress polls and the user's Cancel, and
 * tells the view what to show through IRestoreRunView. state_ goes from kRunning to kAsking while
 * the cancel question is open, then back to kRunning or on to kCancelling. A poll that reports the
 * run's end sets kFinished or kClosed, and after that OnProgress stops the polling. OnQuit opens
 * the question and OnCancelAnswer settles it. The wizard closes only on a final poll or on a quit
 * after kFinished. written_, set before the run, adds to failure and cancel boxes what the disk
 * now holds.
 */
#include "CRestoreRunMonitor.h"

#include "ImageFileFailureText.h"
#include "WizardText.h"

CRestoreRunMonitor::CRestoreRunMonitor(IRestoreRunView& view, bool diskRestore,
                                       std::function<std::string(uint32_t)> messageText)
    : view_(view), diskRestore_(diskRestore), messageText_(std::move(messageText))
{
}

bool CRestoreRunMonitor::OnProgress(const KSProgressInfoT<wchar_t>& p)
{
    // Polls that come after the end do nothing, and returning false stops the caller's polling.
    if (state_ == kFinished || state_ == kClosed)
        return false;
    // Details change only when the engine moves to another item, and a CurrentItem equal to
    // ItemCount is never shown. lastItem_ starts at 0, so a first poll on item 0 shows nothing.
    if (p.CurrentItem != lastItem_ && p.CurrentItem != p.ItemCount) {
        view_.ShowItemDetails(p.CurrentItem);
        lastItem_ = p.CurrentItem;
    }
    // These texts are built for every state. For example, OverallPercent 42 gives "Total progress:
    // 42%" and a bar fraction of 0.42.
    const std::string totalText = "Total progress: " + std::to_string(p.OverallPercent) + "%";
    const std::string name = ProgressRecordText(p.Text);
    const std::string itemText = name + ": " + std::to_string(p.ItemPercent) + "%";
    switch (p.State) {
    case RESTORE_STATE_INITIALIZE:
        view_.UpdateProInfo("Initialize!", 0.0, "", 0.0);
        return true;
    case RESTORE_STATE_RUNNING:
        view_.UpdateProInfo(totalText, p.OverallPercent / 100.0, itemText, p.ItemPercent / 100.0);
        return true;
    case RESTORE_STATE_FINISH:
        view_.UpdateProInfo(totalText, p.OverallPercent / 100.0, itemText, p.ItemPercent / 100.0);
        // With the reset, a later change of item is shown again.
        lastItem_ = 0;
        if (state_ == kCancelling) {
            // The engine ended before it saw the cancel: the user learns that nothing
            // was stopped (or how the run failed) before the wizard closes as asked.
            state_ = kClosed;
            if (p.Result == 0)
                view_.ShowResult("Succeed", diskRestore_ ? 4 : 0,
                                 FinishedBeforeCancelText(written_, diskRestore_ ? kDiskSuccessText : ""));
            else
                view_.ShowResult("Error", 3, FailureBoxText(p));
            view_.CloseWizard();
            return false;
        }
        // This is the normal end, reached from kRunning or kAsking. Finish closes an open question
        // and shows the result.
        Finish(p, name);
        return false;
    case RESTORE_STATE_USER_CANCEL:
        view_.UpdateProInfo(totalText, p.OverallPercent / 100.0, itemText, p.ItemPercent / 100.0);
        // Cleanup runs on every user-cancel report, before any box is shown.
        view_.RunCleanup();
        if (state_ == kAsking)
            view_.CloseCancelQuestion();
        // A pending question and an already sent cancel end the same way: the wizard closes. A box
        // comes first only when TargetStateAfterRun has something to say about the disk.
        if (state_ == kCancelling || state_ == kAsking) {
            // The engine marks an operation that ended before it saw the cancel as
            // complete (100 %).
            const std::string held =
                TargetStateAfterRun(written_, p.CurrentItem, RunStop::Cancelled, p.ItemPercent >= 100);
            state_ = kClosed;
            if (!held.empty())
                view_.ShowResult(kCancelledTitle, 0, std::string(kRunCancelledText) + "\n\n" + held);
            view_.CloseWizard();
        } else {
            // Cancelled from the engine's side (a refused disc): said in a box, and
            // the result stays shown.
            state_ = kFinished;
            // A nonzero result gets the failure text, and a zero result gets the fixed
            // engine-cancel text.
            view_.ShowResult("Error", 3, p.Result != 0 ? FailureBoxText(p) : kEngineCancelledText);
            // As in Finish, the page stays open with only Next enabled, and the next OnQuit (now
            // in kFinished) closes the wizard.
            view_.EnableCancel(false);
            view_.EnableNext(true);
        }
        return false;
    default:
        // Any other state keeps the polling going without touching the view.
        return true;
    }
}

// On success the item bar is forced to 100%, because the last poll may have shown less. In either
// case the result box is shown, and the state becomes kFinished so that the next OnQuit closes the
// wizard.
void CRestoreRunMonitor::Finish(const KSProgressInfoT<wchar_t>& p, const std::string& itemName)
{
    std::string title, text;
    int icon;
    if (p.Result == 0) {
        view_.UpdateProInfo("Total progress: " + std::to_string(p.OverallPercent) + "%", p.OverallPercent / 100.0,
                            itemName + ":" + "100" + "%", 1.0);
        title = "Succeed";
        icon = diskRestore_ ? 4 : 0;
        text = diskRestore_ ? kDiskSuccessText : kSuccessText;
    } else {
        title = "Error";
        icon = 3;
        text = FailureBoxText(p);
    }
    // The question is closed first. OnCancelAnswer, reached when its box returns, then finds the
    // state is not kAsking and does nothing.
    if (state_ == kAsking)
        view_.CloseCancelQuestion();
    state_ = kFinished;
    view_.ShowResult(title, icon, text);
    view_.EnableCancel(false);
    view_.EnableNext(true);
}

// The result passes through SetReadEndAsDamage before its text is looked up. Without messageText_,
// FailureText gets an empty message. The disk's state follows after a blank line.
std::string CRestoreRunMonitor::FailureBoxText(const KSProgressInfoT<wchar_t>& p) const
{
    const unsigned long code = SetReadEndAsDamage(p.Result);
    std::string text = FailureText(messageText_ ? messageText_(code) : std::string(), code);
    const std::string held = TargetStateAfterRun(written_, p.CurrentItem, RunStop::Failed);
    if (!held.empty())
        text += "\n\n" + held;
    return text;
}

// While the run is going, the first press asks the question: true tells the caller to ask, and
// Cancel is disabled so that no second question can open.
bool CRestoreRunMonitor::OnQuit()
{
    switch (state_) {
    case kFinished:
        state_ = kClosed;
        view_.CloseWizard();
        return false;
    case kRunning:
        state_ = kAsking;
        view_.EnableCancel(false);
        return true;
    default:
        return false; // a question is open, or the cancel is on its way
    }
}

// "No" resumes the run and enables Cancel again. "Yes" tells the engine to cancel and answers any
// disc request it waits on, so it cannot stay blocked. The wizard stays open until a poll reports
// the end.
void CRestoreRunMonitor::OnCancelAnswer(bool yes)
{
    if (state_ != kAsking)
        return; // the run ended while the question was open
    if (!yes) {
        state_ = kRunning;
        view_.EnableCancel(true);
        return;
    }
    state_ = kCancelling;
    view_.EnableCancel(false);
    view_.TellEngineCancel();
    view_.AnswerDiscRequestCancel();
}

// The page is left as after a finished run, but with no result box, so the next OnQuit closes the
// wizard.
void CRestoreRunMonitor::EndWithoutRun()
{
    state_ = kFinished;
    view_.EnableCancel(false);
    view_.EnableNext(true);
}
