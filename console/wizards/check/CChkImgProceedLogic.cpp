/*
 * Runs the image check for the wizard's proceed page. InitPage locks the buttons and starts the
 * queued checks. Poll, called repeatedly, moves progress into the view until the checker reports
 * finish or cancel; each ending shows a result box and closes the dialog through the wizard.
 * Quitting during a run goes through a cancel question: OnQuitClicked opens it, and OnCancelAnswer
 * acts on the reply only while it is still open. End closes it if the run stops first.
 */
#include "CChkImgProceedLogic.h"

#include "CChkImgDiscChange.h"
#include "CSelectVolumeLogic.h"
#include "ChkImgRunState.h"
#include "ChkImgTexts.h"
#include "EnvRoot.h"
#include "EnvScriptsInBackground.h"
#include "IChkImgWizard.h"
#include "IEnvCommandRunner.h"
#include "ImageFileFailureText.h"
#include "ITasque.h"
#include "KSProgressInfo.h"
#include "MessageBoxContents.h"
#include "WizardText.h"

CChkImgProceedLogic::CChkImgProceedLogic(IChkImgWizard& wizard, IChkImgProceedView& view, ChkImgRunState& run,
                                         CChkImgDiscChange& discChange,
                                         std::function<std::string(unsigned long)> messageText)
    : wizard_(wizard), view_(view), run_(run), discChange_(discChange), messageText_(std::move(messageText))
{
    // An empty function falls back to ChkImgMessageText for library messages.
    if (!messageText_)
        messageText_ = &ChkImgMessageText;
}

bool CChkImgProceedLogic::InitPage()
{
    view_.SetText(ChkImgTexts::ProgressHeading());
    wizard_.EnableBackBtn(0);
    wizard_.EnableNextBtn(0);
    wizard_.SetBtnNextText("_Proceed");
    view_.HideHelp();
    return StartCheck();
}

bool CChkImgProceedLogic::StartCheck()
{
    run_.cancelFromCD = false;
    // -1 matches no progress index, so the first item reported, even index 0, is appended.
    run_.lastShownIndex = -1;
    TagChkImgInfo& info = *wizard_.GetParam();
    ITasque* tasque = info.pTasque;
    if (tasque == nullptr)
        return false;
    // The disc-change prompt is registered before any check is queued.
    tasque->CheckSetPromptCall(CChkImgDiscChange::Callback(), discChange_.Context());
    if (info.pVolumes != nullptr) {
        for (_KS_VOLUME* v : *info.pVolumes) {
            const unsigned long result = tasque->AddCheck(v);
            // The first failing volume stops the loop: an error box is shown, the dialog is
            // destroyed, and the check is never executed.
            if (result != 0) {
                view_.ShowResult("Error", GTK_MB_ICON_ERROR, FailureBoxText(result, info.szImagePath));
                wizard_.DestoryDlg();
                return false;
            }
        }
    }
    tasque->CheckExecute();
    running_ = true;
    return true;
}

std::string CChkImgProceedLogic::FailureBoxText(unsigned long code, const std::string& file) const
{
    const std::string library = FailureText(messageText_(code), code);
    const std::string damaged = DamagedImageFileText(file, code);
    // A damaged-file text, when DamagedImageFileText gives one, wins over the library message.
    return damaged.empty() ? library : damaged;
}

void CChkImgProceedLogic::End()
{
    running_ = false;
    run_.lastShownIndex = -1;
    if (questionOpen_) {
        // The question's box belongs to whoever runs it; it is only ended here, and
        // its late answer is ignored.
        questionOpen_ = false;
        view_.EndCancelQuestion();
    }
}

bool CChkImgProceedLogic::Poll()
{
    // Returns true while the check goes on, and false once it has stopped or if it never ran.
    if (!running_)
        return false;
    TagChkImgInfo& info = *wizard_.GetParam();
    _KS_PROGRESS_INFO progress{};
    info.pTasque->CheckGetProgress(&progress);
    view_.ShowProgress(progress.ItemPercent, progress.OverallPercent);

    const int index = progress.CurrentItem;
    // A negative index converts to a huge size_t and fails the bound check as well.
    if (index != run_.lastShownIndex) {
        run_.lastShownIndex = index;
        // An index beyond the queued volumes names nothing to show.
        if (info.pVolumes != nullptr && static_cast<size_t>(index) < info.pVolumes->size() &&
            (*info.pVolumes)[static_cast<size_t>(index)] != nullptr)
            view_.AppendText(ChkImgTexts::VolumeBlock(info.szImagePath, *(*info.pVolumes)[static_cast<size_t>(index)]));
    }

    if (progress.State == KS_CHECK_STATE_FINISH) {
        End();
        unsigned long code = progress.Result;
        if (code == 0) {
            view_.ShowResult("Information", GTK_MB_ICON_RIGHT, kSucceeded);
        } else {
            // A disc refusal replaces the checker's code with kCancelledByDiscRefusal.
            if (run_.cancelFromCD)
                code = kCancelledByDiscRefusal;
            // The checker names the file of the set it was reading when it failed.
            const std::string file = ProgressRecordText(progress.Text);
            view_.ShowResult("Error", GTK_MB_ICON_ERROR,
                             FailureBoxText(SetReadEndAsDamage(code), file.empty() ? info.szImagePath : file));
        }
        wizard_.DestoryDlg();
        return false;
    }
    if (progress.State == KS_CHECK_STATE_USER_CANCEL) {
        End();
        view_.ShowResult("Information", GTK_MB_ICON_INFORMATION, kCanceled);
        wizard_.DestoryDlg();
        // After the wizard's own clean-up, in the same background run.
        RunEnvScriptsInBackground(nullptr, {EnvPath("/mnt/umnt")});
        return false;
    }
    return true;
}

bool CChkImgProceedLogic::OnQuitClicked()
{
    // Returns true only when the caller should show the cancel question; a second click while it
    // is open is ignored.
    if (!running_) {
        wizard_.DestoryDlg();
        return false;
    }
    if (questionOpen_)
        return false;
    questionOpen_ = true;
    return true;
}

void CChkImgProceedLogic::OnCancelAnswer(bool yes)
{
    if (!questionOpen_)
        return;
    questionOpen_ = false;
    // A no, or an answer after the run ended, changes nothing; a yes asks the checker to cancel
    // and disables the cancel button, and Poll then handles the user-cancel state.
    if (!yes || !running_)
        return;
    wizard_.GetParam()->pTasque->CheckUserCancel();
    wizard_.EnableCancelBtn(0);
}

void CChkImgProceedLogic::OnBackClicked()
{
    wizard_.SetCurrentPage(1);
}
