/*
 * Builds the summary text for the page before a restore, in one of three forms. It describes a
 * partition restore when the last volume entry is set, a whole-disk restore when bDiskRestore is
 * set, and otherwise the plain disk form. InitPage also renames Next to Proceed and enables it.
 * Next asks before a whole-disk restore onto a disk that is not empty. Back uses the same
 * partition test to pick the drive letter page or the target disk page.
 */
#include "CDisplayInfoPageLogic.h"

#include <vector>

#include "FileSystemChangeNotes.h"
#include "IWizard.h"
#include "MessageBoxContents.h"
#include "RestoreDisplayTexts.h"
#include "RestorePagePosition.h"
#include "TagRestoreInfo.h"

CDisplayInfoPageLogic::CDisplayInfoPageLogic(IWizard* wizard, PageMessage message)
    : wizard_(wizard), message_(std::move(message))
{
}

SummaryText CDisplayInfoPageLogic::InitPage()
{
    const TagRestoreInfo* info = wizard_->GetParam();
    SummaryText text;
    const std::string image = RestoreDisplayTexts::ImagePath(info->szImagePath);
    if (!info->volumes.empty() && info->volumes.back() != nullptr) {
        const _KS_VOLUME& v = *info->volumes.front();
        const AddPartitionParam& p = info->newPartition;
        RestoredPartitionLines lines;
        lines.disk = RestoreDisplayTexts::TargetDiskName(*info);
        lines.driveLetter = p.DriveLetter;
        lines.fileSystem = RestoreDisplayTexts::FileSystemName(p.FileSystem, v.PartitionType);
        lines.label = RestoreDisplayTexts::VolumeLabel(v);
        lines.size = RestoreDisplayTexts::PlannedSize(p, *info);
        // The notes depend on the chosen file system, the active flag, the planned sector count
        // and the sector-by-sector mode.
        lines.notes = FileSystemChangeNotes::For(v, static_cast<enumFILE_SYSTEM_TYPE>(p.FileSystem),
                                                 info->bMakeActive != 0, RestoreDisplayTexts::PlannedSectors(p, *info),
                                                 info->bSectorBySector != 0);
        // A partition chosen on the target page (not free space) is overwritten: named.
        if (info->chosenTarget.PartitionType != 0)
            text = RestoreSummaryTexts::PlannedPartition(
                image, lines, RestoreDisplayTexts::ExistingPartition(info->chosenTarget, lines.disk));
        else
            text = RestoreSummaryTexts::PlannedPartition(image, lines);
    } else if (info->bDiskRestore != 0) {
        std::vector<RestoredPartitionLines> partitions;
        for (size_t i = 0; i < info->plannedLayout.size(); ++i)
            partitions.push_back(RestoreDisplayTexts::PlannedEntry(*info, i));
        // nSourceDisk is 0-based and shown 1-based: source disk 0 appears as disk 1.
        text = RestoreSummaryTexts::PlannedWholeDisk(image, info->nSourceDisk + 1,
                                                      RestoreDisplayTexts::TargetDiskName(*info), partitions);
    } else {
        text = RestoreSummaryTexts::PlannedDisk(image, RestoreDisplayTexts::TargetDiskName(*info));
    }
    wizard_->SetBtnNextText("_Proceed");
    wizard_->EnableNextBtn(1);
    return text;
}

bool CDisplayInfoPageLogic::OnNextClicked()
{
    const TagRestoreInfo* info = wizard_->GetParam();
    if (info->bDiskRestore != 0 && info->bTargetDiskEmpty == 0) {
        // With no message function, or any answer but 0, the page stays where it is and returns
        // false.
        if (!message_ || message_("Warning", GTK_MB_ICON_WARNING, GTK_MB_YESNO, kDeleteAll) != 0)
            return false;
    }
    wizard_->OnNext();
    return true;
}

void CDisplayInfoPageLogic::OnBackClicked()
{
    const TagRestoreInfo* info = wizard_->GetParam();
    const bool partition = !info->volumes.empty() && info->volumes.back() != nullptr;
    // A partition restore returns to the drive letter page; a disk restore skips back to the
    // target disk page.
    wizard_->SetCurrentPage(partition ? RESTORE_PAGE_DRIVE_LETTER : RESTORE_PAGE_TARGET_DISK);
}
