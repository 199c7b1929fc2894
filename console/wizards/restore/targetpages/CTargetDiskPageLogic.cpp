/*
 * Judges the disks of the target disk page and prepares the choice for Next. Disk facts are read
 * through the wizard's task object and partition manager items, combined with the restore request
 * and a planner built from the image's volumes, and passed to CTargetDiskChoice. Its verdict sets
 * the Next button, the kept reason and bTargetDiskEmpty. InitPage picks the starting row,
 * RowChanged judges each row and keeps selected_ and reason_, and Next runs PrepareNext. For a
 * whole-disk restore, PrepareNext plans the layout on the disk before UpDate records the choice.
 * Otherwise it takes the disk item of the row RowChanged last judged, so RowChanged must run
 * first.
 */
#include "CTargetDiskPageLogic.h"

#include "DiscMountPath.h"
#include "ITasque.h"
#include "IWizard.h"
#include "ItemQuery.h"
#include "MessageBoxContents.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "RestorePagePosition.h"
#include "SourceDiskMatch.h"
#include "TagRestoreInfo.h"
#include "vessmar/IDiskEntry.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IIterator.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"
#include "vessmar/IPartitionManager.h"

namespace {

// The disk item's geometry and size, as the plan is made on it; a total of 0 when the
// item does not give them.
TargetDiskShape ShapeOfDiskItem(IManagerItem* disk)
{
    // The default geometry is 255 tracks per cylinder and 63 sectors per track, with a total of 0.
    // EditDiskRelayout refuses a shape whose total is still 0, so a disk item without these
    // interfaces never gets a plan.
    TargetDiskShape shape{255, 63, 0};
    auto* geometry = QueryItem<IDiskGeometry>(disk);
    auto* entry = QueryItem<IDiskEntry>(disk);
    if (geometry == nullptr || entry == nullptr)
        return shape;
    shape.tracksPerCylinder = geometry->GetTracksPerCylinder();
    shape.sectorsPerTrack = geometry->GetSectorsPerTrack();
    shape.totalSectors = entry->GetTotalSectors();
    return shape;
}

} // namespace

CTargetDiskPageLogic::CTargetDiskPageLogic(IWizard* wizard, PageMessage message)
    : wizard_(wizard), message_(std::move(message))
{
}

int CTargetDiskPageLogic::DiskCount()
{
    unsigned long long count = 0;
    ITasque* tasque = wizard_->GetParam()->pTasque;
    // A missing task object and a failed count are treated the same way: the page sees zero disks,
    // and the loops in InitPage do nothing.
    if (tasque == nullptr || tasque->EnumGetDiskCount(&count) != 0)
        return 0;
    return static_cast<int>(count);
}

_KS_DISK_INFO CTargetDiskPageLogic::DiskRecord(int index)
{
    // If the read fails, the value-initialised record comes back unchanged, so callers cannot tell
    // a failed read from this return value. DiskPresent is the test for that.
    _KS_DISK_INFO record{};
    if (ITasque* tasque = wizard_->GetParam()->pTasque)
        tasque->EnumGetDiskInfo(static_cast<unsigned long long>(index), &record);
    return record;
}

bool CTargetDiskPageLogic::DiskPresent(int index)
{
    _KS_DISK_INFO record{};
    ITasque* tasque = wizard_->GetParam()->pTasque;
    // Presence means only that the record read returns 0. The record that was read is thrown away.
    return tasque != nullptr && tasque->EnumGetDiskInfo(static_cast<unsigned long long>(index), &record) == 0;
}

TargetDiskFacts CTargetDiskPageLogic::ReadDisk(int index)
{
    TargetDiskFacts facts;
    TagRestoreInfo* info = wizard_->GetParam();
    facts.record = DiskRecord(index);
    facts.offline = IsOfflineDisk(index, info->pTasque);
    std::vector<LivePartitionPlace> places;
    IManagerItem* disk = nullptr;
    // Partition items with type 0 are skipped. They do not mark the disk as used and do not count
    // as places where the set's partitions might lie.
    if (info->pTasque != nullptr && info->pTasque->GetDiskItem(static_cast<uint8_t>(index), &disk) == 0) {
        facts.shape = ShapeOfDiskItem(disk);
        if (auto* manager = QueryItem<IPartitionManager>(disk)) {
            if (IIterator* it = manager->CreateIterator()) {
                while (IManagerItem* item = it->Next()) {
                    auto* entry = QueryItem<IPartitionEntry>(item);
                    if (entry == nullptr || entry->GetPartitionType() == 0)
                        continue;
                    facts.hasUsedPartition = true;
                    places.push_back({entry->GetStartSector(), entry->GetPartitionType()});
                }
                // The iterator is released only after the walk ends, because Next returned null.
                it->Release();
            }
        }
    }
    // Null volume entries are dropped before VolumesLieOnDisk matches the set's partitions against
    // the start sectors and types gathered above.
    std::vector<const _KS_VOLUME*> volumes;
    for (const _KS_VOLUME* v : info->volumes)
        if (v != nullptr)
            volumes.push_back(v);
    facts.holdsSetPartitions = VolumesLieOnDisk(volumes, places);
    int imageDisk = -1;
    // imageDiskIndex stays -1 unless GetSelfPartition finds the partition that holds the image
    // path.
    if (GetSelfPartition(info->szImagePath, imageDisk) != nullptr)
        facts.imageDiskIndex = imageDisk;
    return facts;
}

TargetDiskRequest CTargetDiskPageLogic::Request() const
{
    const TagRestoreInfo* info = wizard_->GetParam();
    TargetDiskRequest r;
    r.diskRestore = info->bDiskRestore != 0;
    r.mbrOnly = info->bMbrOnly != 0;
    r.imageOnCdromPath = IsCdromImagePath(info->szImagePath);
    r.imageOnDiscMount = IsOnDiscMount(info->szImagePath);
    return r;
}

CTargetDiskPlanner CTargetDiskPageLogic::Planner() const
{
    std::vector<const _KS_VOLUME*> volumes(wizard_->GetParam()->volumes.begin(), wizard_->GetParam()->volumes.end());
    return CTargetDiskPlanner(volumes);
}

// Returns -1 when the page was passed by or no disk qualifies, a 0-based row to select, or -2 to
// keep the current row.
int CTargetDiskPageLogic::InitPage()
{
    TagRestoreInfo* info = wizard_->GetParam();
    // Arriving from the drive letter page, the page records itself as the last page and moves
    // straight on. The -1 tells the caller there is nothing to select.
    if (info->nLastPage == RESTORE_PAGE_DRIVE_LETTER) {
        // A partition restore passes this page by.
        info->nLastPage = RESTORE_PAGE_TARGET_DISK;
        wizard_->OnNext();
        return -1;
    }
    if (info->nLastPage == RESTORE_PAGE_IMAGE_PARTITION) {
        wizard_->SetBtnNextText("_Next");
        // The first disk that is there and does not hold the set being restored (a
        // newcomer pressing Next must not overwrite the set, nor the disk it was made
        // of); a missing one is never chosen. With no such disk none is chosen.
        const int count = DiskCount();
        int first = -1;
        // The && stops ReadDisk from running for a missing disk. For example, if disk 0 holds the
        // set, disk 1 is missing and disk 2 is free, then first becomes 2 and the loop stops.
        for (int d = 0; d < count && first < 0; ++d)
            if (DiskPresent(d) && !CTargetDiskChoice::HoldsTheSet(d, ReadDisk(d)))
                first = d;
        // With first at -1, RowChanged only turns Next off.
        RowChanged(first);
        return first;
    }
    // Any other way in, such as coming back from a later page, keeps the row and turns Next on
    // without judging it again.
    wizard_->EnableNextBtn(1);
    wizard_->SetBtnNextText("_Next");
    return -2; // keep the row as it is
}

void CTargetDiskPageLogic::RowChanged(int diskIndex)
{
    // Both values are reset first. A -1 row therefore leaves selected_ at 0 with no reason, not at
    // the previous row.
    selected_ = 0;
    reason_ = nullptr;
    if (diskIndex < 0) {
        wizard_->EnableNextBtn(0);
        return;
    }
    selected_ = diskIndex;
    // Facts are read again on every row change, so the verdict reflects the disk as it is now.
    const TargetDiskVerdict verdict = CTargetDiskChoice::Judge(Planner(), diskIndex, ReadDisk(diskIndex), Request());
    // The empty-disk flag is written even when Next stays off.
    wizard_->GetParam()->bTargetDiskEmpty = verdict.diskEmpty ? 1 : 0;
    wizard_->EnableNextBtn(verdict.nextEnabled ? 1 : 0);
    reason_ = verdict.nextEnabled ? nullptr : verdict.reason;
}

int CTargetDiskPageLogic::UpDate(int selectedDisk)
{
    TagRestoreInfo* info = wizard_->GetParam();
    // nTargetDisk is 1-based: row 0 is stored as 1. A negative selection leaves the previous value
    // in place.
    info->nLastPage = RESTORE_PAGE_TARGET_DISK;
    wizard_->SetBtnNextText("_Proceed");
    if (selectedDisk >= 0)
        info->nTargetDisk = static_cast<uint32_t>(selectedDisk + 1);
    return 0;
}


bool CTargetDiskPageLogic::EditDiskRelayout(int diskIndex)
{
    TagRestoreInfo* info = wizard_->GetParam();
    IManagerItem* disk = nullptr;
    if (info->pTasque == nullptr || diskIndex < 0 ||
        info->pTasque->GetDiskItem(static_cast<uint8_t>(diskIndex), &disk) != 0 || disk == nullptr)
        return false;
    const TargetDiskShape shape = ShapeOfDiskItem(disk);
    // A total of 0 means the shape is unknown, and no plan is made on it.
    if (shape.totalSectors == 0)
        return false;
    const CTargetDiskPlanner planner = Planner();
    bool relaid = false;
    // Plan reports through relaid whether it changed the layout. The plan is used only when
    // CheckPlan returns kPlanOk.
    std::vector<TagRSPartitionInfo> plan = planner.Plan(shape, relaid);
    if (planner.CheckPlan(plan, shape) != CTargetDiskPlanner::kPlanOk)
        return false;
    // The record is written only after the plan passes, so a refusal leaves pTargetItem, bRelayout
    // and plannedLayout as they were.
    info->pTargetItem = disk;
    info->bRelayout = relaid ? 1 : 0;
    info->plannedLayout = std::move(plan);
    return true;
}

bool CTargetDiskPageLogic::OnNextClicked(int selectedDisk)
{
    if (!PrepareNext(selectedDisk))
        return false;
    wizard_->OnNext();
    return true;
}

bool CTargetDiskPageLogic::PrepareNext(int selectedDisk)
{
    TagRestoreInfo* info = wizard_->GetParam();
    // A negative selection falls back to the stored 1-based disk. For example, nTargetDisk 3 gives
    // disk 2, and nTargetDisk 0 gives -1, which EditDiskRelayout refuses.
    const int disk = selectedDisk >= 0 ? selectedDisk : static_cast<int>(info->nTargetDisk) - 1;
    // A plan that cannot hold the data is never carried out. Refused before anything
    // of the next page is set up (the Next label, the frame's head), so the page stays
    // as it was.
    if (info->bDiskRestore != 0 && !EditDiskRelayout(disk)) {
        // Without a message callback, the refusal shows only as Next turned off and the kept
        // reason.
        if (message_)
            message_("Warning", GTK_MB_ICON_WARNING, GTK_MB_OK, kTooSmall);
        wizard_->EnableNextBtn(0);
        reason_ = kTooSmall;
        return false;
    }
    // As shown, UpDate always returns 0, so this path continues.
    if (UpDate(selectedDisk) != 0)
        return false;
    if (info->bDiskRestore == 0) {
        IManagerItem* item = nullptr;
        // When the restore is not a whole-disk one, the disk item is fetched for selected_, the
        // row RowChanged last judged, not for selectedDisk. If GetDiskItem fails, pTargetItem
        // keeps its previous value.
        if (info->pTasque != nullptr && info->pTasque->GetDiskItem(static_cast<uint8_t>(selected_), &item) == 0)
            info->pTargetItem = item;
    }
    return true;
}
