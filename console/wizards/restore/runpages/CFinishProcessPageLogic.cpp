/*
 * Makes the progress page's decisions apart from GTK. InitPage sets the buttons and creates the
 * run monitor. It then writes the opening summary and prepares the run through
 * CRestoreRunPreparer, with the disc handshake as the engine's callback, and on success starts the
 * engine. Poll feeds engine progress to the monitor, and RunActions carries the monitor's requests
 * back to the view, the wizard or the engine. monitor_ stays null until the record has a target
 * item, and Poll and Quit both depend on that.
 */
#include "CFinishProcessPageLogic.h"

#include "CRestoreRunPreparer.h"
#include "ITasque.h"
#include "IWizard.h"
#include "RestoreDisplayTexts.h"
#include "TagRestoreInfo.h"

namespace {

// Copies the record into the preparer's request, turning its integer flags into bools.
RestoreRunRequest RequestOf(const TagRestoreInfo& info)
{
    RestoreRunRequest r;
    r.tasque = info.pTasque;
    r.diskRestore = info.bDiskRestore != 0;
    r.mbrOnly = info.bMbrOnly != 0;
    r.targetDisk = info.nTargetDisk;
    r.sourceDisk = info.nSourceDisk;
    r.makeActive = info.bMakeActive != 0;
    r.makePrimary = info.bMakePrimary != 0;
    r.sectorBySector = info.bSectorBySector != 0;
    r.volumes = info.volumes;
    r.targetPartition = info.targetPartition;
    r.newPartitionStart = info.llNewPartitionStart;
    r.newPartitionSectors = info.llNewPartitionSectors;
    r.newParams = info.newPartition;
    r.targetItem = info.pTargetItem;
    r.relayout = info.bRelayout != 0;
    r.plan = info.plannedLayout;
    return r;
}

// The disk number as the lists show it: partition restores keep a 0-based index.
std::string ShownDisk(const TagRestoreInfo& info)
{
    return RestoreDisplayTexts::TargetDiskName(info);
}

RestoredPartitionLines EntryLines(const TagRestoreInfo& info, size_t i)
{
    RestoredPartitionLines lines = RestoreDisplayTexts::PlannedEntry(info, i);
    lines.disk = ShownDisk(info);
    return lines;
}

} // namespace

CFinishProcessPageLogic::CFinishProcessPageLogic(IWizard* wizard, IFinishProcessView& view,
                                                 IRestoreDiskTables& tables,
                                                 std::function<std::string(uint32_t)> messageText,
                                                 unsigned handshakeStepMs)
    : wizard_(wizard), view_(view), tables_(tables), messageText_(std::move(messageText)),
      handshake_(DiscChangeCodes{kDiscChangeCancelled, kMessageNotHandled}, handshakeStepMs)
{
}

// Entry 0 is already written by InitPage, so only entries 1 to size−1 add details; with three
// entries, index 3 or 0 gives an empty text.
SummaryText CFinishProcessPageLogic::ItemDetails(int index) const
{
    const TagRestoreInfo& info = *wizard_->GetParam();
    if (index <= 0 || static_cast<size_t>(index) >= info.plannedLayout.size())
        return SummaryText();
    return RestoreSummaryTexts::DiskEntryDetails(EntryLines(info, static_cast<size_t>(index)));
}

bool CFinishProcessPageLogic::InitPage()
{
    wizard_->SetBtnNextText("_Finish");
    wizard_->EnableNextBtn(0);
    wizard_->EnableBackBtn(0);
    wizard_->ShowHelpBtn(0);
    TagRestoreInfo& info = *wizard_->GetParam();
    // Without a target item no monitor is made, so Poll returns false and Quit simply closes the
    // wizard.
    if (info.pTargetItem == nullptr)
        return false;
    monitor_.reset(new CRestoreRunMonitor(actions_, info.bDiskRestore != 0, messageText_));

    const std::string image = RestoreDisplayTexts::ImagePath(info.szImagePath);
    view_.ClearSummary();
    if (info.bDiskRestore != 0) {
        view_.AppendSummary(RestoreSummaryTexts::RunningDisk(image, ShownDisk(info)));
        if (!info.plannedLayout.empty())
            view_.AppendSummary(RestoreSummaryTexts::DiskEntryDetails(EntryLines(info, 0)));
    } else if (info.bMbrOnly != 0) {
        view_.AppendSummary(RestoreSummaryTexts::RunningBootRecord(image, ShownDisk(info)));
    } else if (const _KS_VOLUME* v = info.FirstVolume()) {
        RestoredPartitionLines lines;
        lines.disk = ShownDisk(info);
        lines.driveLetter = info.newPartition.DriveLetter;
        lines.fileSystem = RestoreDisplayTexts::FileSystemName(info.newPartition.FileSystem, v->PartitionType);
        lines.label = RestoreDisplayTexts::VolumeLabel(*v);
        lines.size = RestoreDisplayTexts::PlannedSize(info.newPartition, info);
        view_.AppendSummary(RestoreSummaryTexts::RunningPartition(image, lines));
    }

    // The handshake is passed as the callback's context, so disc requests from the run reach this
    // page's handshake.
    CRestoreRunPreparer preparer(tables_, &CDiscChangeHandshake::Callback, &handshake_);
    const RestoreRunOutcome outcome = preparer.Prepare(RequestOf(info));
    if (!outcome.ready) {
        // Nothing was started and the disk is as it was: the failed step is shown and
        // the wizard can only be closed.
        std::string text = !outcome.failedText.empty() ? outcome.failedText
                           : messageText_                ? messageText_(outcome.failedCode)
                                                         : std::string();
        if (!outcome.failedDetail.empty())
            text += (text.empty() || text.back() == '\n' ? "" : "\n") + outcome.failedDetail;
        view_.ShowResult("Error", 3, text);
        // Lets the monitor finish without a run, so no progress is polled.
        monitor_->EndWithoutRun();
        return false;
    }
    // The preparer may replace the target item, for example with one made for the new partition;
    // the record follows it.
    if (outcome.newTargetItem != nullptr)
        info.pTargetItem = outcome.newTargetItem;
    // A whole disk and a partition run over a table written for them; the boot
    // record alone leaves the table as it is.
    WrittenTarget written;
    written.tableWritten = info.bDiskRestore != 0 || info.bMbrOnly == 0;
    written.shownDisk = ShownDisk(info);
    // Only a whole-disk run queues the boot record.
    written.bootRecordQueued = info.bDiskRestore != 0;
    for (const _RESTORE_INFO& item : outcome.queued) {
        // Read out of the packed record before it is handed on by reference.
        const uint64_t sectors = item.SectorCount;
        // Queued items with no sectors are left out of the written sizes.
        if (sectors != 0)
            written.partitionSectors.push_back(sectors);
    }
    monitor_->SetWrittenTarget(std::move(written));
    // The record is marked started before the engine is told to run.
    info.bRunStarted = 1;
    info.pTasque->RestoreExecute();
    return true;
}

bool CFinishProcessPageLogic::Poll()
{
    if (monitor_ == nullptr)
        return false;
    // The progress record is zeroed before each read.
    KSProgressInfoT<wchar_t> progress{};
    wizard_->GetParam()->pTasque->RestoreGetProgress(&progress);
    return monitor_->OnProgress(progress);
}

bool CFinishProcessPageLogic::OnQuitClicked()
{
    // With no run, Quit closes the wizard and returns false, so the page asks no cancel question.
    if (monitor_ == nullptr) {
        wizard_->DestoryDlg();
        return false;
    }
    return monitor_->OnQuit();
}

void CFinishProcessPageLogic::OnCancelAnswer(bool yes)
{
    if (monitor_ != nullptr)
        monitor_->OnCancelAnswer(yes);
}

// RunActions is the monitor's way out: each action reaches the page's view, wizard or handshake
// through page_.
void CFinishProcessPageLogic::RunActions::UpdateProInfo(const std::string& t, double tf, const std::string& i,
                                                        double itf)
{
    page_.view_.UpdateProInfo(t, tf, i, itf);
}

void CFinishProcessPageLogic::RunActions::ShowItemDetails(int index)
{
    // Indexes with no details add nothing to the summary.
    const SummaryText details = page_.ItemDetails(index);
    if (!details.empty())
        page_.view_.AppendSummary(details);
}

void CFinishProcessPageLogic::RunActions::EnableCancel(bool enable)
{
    page_.view_.EnableCancel(enable);
}

void CFinishProcessPageLogic::RunActions::EnableNext(bool enable)
{
    page_.view_.EnableNext(enable);
}

void CFinishProcessPageLogic::RunActions::CloseCancelQuestion()
{
    page_.view_.CloseCancelQuestion();
}

void CFinishProcessPageLogic::RunActions::ShowResult(const std::string& title, int icon, const std::string& text)
{
    page_.view_.ShowResult(title, icon, text);
}

void CFinishProcessPageLogic::RunActions::RunCleanup()
{
    page_.view_.RunCleanup();
}

void CFinishProcessPageLogic::RunActions::CloseWizard()
{
    page_.wizard_->DestoryDlg();
}

void CFinishProcessPageLogic::RunActions::TellEngineCancel()
{
    // Without a command object the cancel is not sent.
    if (ITasque* tasque = page_.wizard_->GetParam()->pTasque)
        tasque->RestoreUserCancel();
}

void CFinishProcessPageLogic::RunActions::AnswerDiscRequestCancel()
{
    // Wakes any worker waiting on a disc request so it returns with the cancelled code.
    page_.handshake_.CancelWaiting();
}
