/*
 * Judges partition rows on the target partition page and stores the chosen target for the restore.
 * ReadTarget gathers a row's facts into TargetPartitionFacts from the task object, the matching
 * partition item, its free neighbours and its parent disk item, and CTargetPartitionRules judges
 * them. RowChanged writes the target item, the free space around it and bTargetUsable into the
 * shared TagRestoreInfo. OnNextClicked relies on that flag, so a row must be judged before Next
 * goes on. On Next, the partition record is read again, boot-flagged or mismatched choices are
 * stopped, the target fields and add-partition parameters are filled, both geometries are logged,
 * and the wizard advances.
 */
#include "CTargetPartitionPageLogic.h"

#include <cstring>

#include "CLogWriter.h"
#include "DiscMountPath.h"
#include "ITasque.h"
#include "IWizard.h"
#include "ItemQuery.h"
#include "MessageBoxContents.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "RestorePagePosition.h"
#include "TagRestoreInfo.h"
#include "TargetItemLookup.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"
#include "vessmar/IPartitionManagerParameterCheck.h"

CTargetPartitionPageLogic::CTargetPartitionPageLogic(IWizard* wizard, PageMessage message)
    : wizard_(wizard), message_(std::move(message))
{
}

void CTargetPartitionPageLogic::InitPage()
{
    // Next mirrors the last stored verdict, so coming back to the page keeps the earlier choice's
    // state without judging again.
    wizard_->EnableNextBtn(wizard_->GetParam()->bTargetUsable != 0 ? 1 : 0);
}

TargetPartitionFacts CTargetPartitionPageLogic::ReadTarget(int disk, int partition, IManagerItem*& item)
{
    TargetPartitionFacts f;
    item = nullptr;
    TagRestoreInfo* info = wizard_->GetParam();
    ITasque* tasque = info->pTasque;
    f.diskIndex = disk;
    // A negative partition marks a disk row. Its facts stay at their defaults, and Judge refuses
    // it.
    f.diskRow = partition < 0;
    if (f.diskRow || tasque == nullptr || disk < 0)
        return f;
    if (tasque->EnumGetPartitionInfo(disk, partition, &f.record) != 0)
        return f;
    // The item is matched by disk, start sector and sector count of the enumerated record. If it
    // is not a partition entry, item goes back to null and itemFound stays false.
    item = FindTargetItem(tasque, static_cast<uint8_t>(disk), f.record.StartSector, f.record.SectorCount);
    auto* entry = QueryItem<IPartitionEntry>(item);
    if (entry == nullptr) {
        item = nullptr;
        return f;
    }
    f.itemFound = true;
    f.itemStart = entry->GetStartSector();
    f.itemSectors = entry->GetSectorCount();
    f.itemPrimary = entry->IsPrimary();
    f.itemType = entry->GetPartitionType();
    IManagerItem* previous = nullptr;
    IManagerItem* next = nullptr;
    FindPreAndNextItem(&previous, &next, item);
    // A neighbour adds its sectors only when IsFreeNeighbourOf accepts it. These counts later
    // widen the region that Region and IsEnable measure.
    if (IsFreeNeighbourOf(previous, item))
        f.freeBefore = QueryItem<IPartitionEntry>(previous)->GetSectorCount();
    if (IsFreeNeighbourOf(next, item))
        f.freeAfter = QueryItem<IPartitionEntry>(next)->GetSectorCount();
    f.firstAndLogical = IsFirstAndLogicalPartition(item);

    int imageDisk = -1;
    // Where the image file lies is what HoldsImage compares: the same disk index and the same
    // start sector as the row.
    if (IPartitionEntry* self = GetSelfPartition(info->szImagePath, imageDisk)) {
        f.imageOnPartition = true;
        f.imageDiskIndex = imageDisk;
        f.imagePartitionStart = self->GetStartSector();
    }
    f.imageOnDiscMount = IsOnDiscMount(info->szImagePath);
    f.imageOnCdromPath = IsCdromImagePath(info->szImagePath);
    // The checked range is inclusive. For example, start 2048 with 1000 sectors checks sectors
    // 2048 to 3047.
    f.badRange = tasque->IsBadDisk(static_cast<uint8_t>(disk), f.record.StartSector,
                                   f.record.StartSector + f.record.SectorCount - 1) != 0;
    // The return value is not checked. On failure, f.disk keeps its default, so the dynamic and
    // GPT tests see that default.
    tasque->EnumGetDiskInfo(disk, &f.disk);
    f.offline = IsOfflineDisk(disk, tasque);
    // Geometry and check flags come from the partition's parent item. When it lacks either
    // interface, those fields keep their defaults.
    IManagerItem* parent = item->GetParent();
    if (auto* geometry = QueryItem<IDiskGeometry>(parent)) {
        f.sectorsPerTrack = geometry->GetSectorsPerTrack();
        f.tracksPerCylinder = geometry->GetTracksPerCylinder();
    }
    if (auto* check = QueryItem<IPartitionManagerParameterCheck>(parent))
        f.checkFlags = check->CheckItem(item);
    // Only the first volume is judged, as a copy held in the facts.
    if (const _KS_VOLUME* v = info->FirstVolume())
        f.volume = *v;
    f.sectorBySector = info->bSectorBySector != 0;
    return f;
}

bool CTargetPartitionPageLogic::TargetTooSmall(int disk, int partition)
{
    // With no volume in the set there is nothing to compare, so no row counts as too small.
    if (wizard_->GetParam()->FirstVolume() == nullptr)
        return false;
    IManagerItem* item = nullptr;
    return CTargetPartitionRules::TooSmall(ReadTarget(disk, partition, item));
}

void CTargetPartitionPageLogic::Refuse(const TargetPartitionVerdict& verdict)
{
    // A verdict with an empty reason refuses the row without a log line.
    if (!verdict.logReason.empty())
        CLogWriter::Log("Can not select reason : %s", verdict.logReason.c_str());
    wizard_->EnableNextBtn(0);
    // Clearing bTargetUsable is what makes OnNextClicked refuse until a later row passes.
    wizard_->GetParam()->bTargetUsable = 0;
}

void CTargetPartitionPageLogic::RowChanged(int disk, int partition)
{
    TagRestoreInfo* info = wizard_->GetParam();
    IManagerItem* item = nullptr;
    const TargetPartitionFacts facts = ReadTarget(disk, partition, item);
    // The target item and free-space figures are stored before judging, so a refused row still
    // leaves them set.
    info->pTargetItem = item;
    info->llFreeSectorsBefore = static_cast<int64_t>(facts.freeBefore);
    info->llFreeSectorsAfter = static_cast<int64_t>(facts.freeAfter);
    // The start before stays 0 unless the previous item is a free neighbour. It is found again
    // here because ReadTarget keeps only its size.
    info->llFreeStartBefore = 0;
    if (facts.freeBefore != 0 && item != nullptr) {
        IManagerItem* previous = nullptr;
        IManagerItem* next = nullptr;
        FindPreAndNextItem(&previous, &next, item);
        if (IsFreeNeighbourOf(previous, item))
            info->llFreeStartBefore = static_cast<int64_t>(QueryItem<IPartitionEntry>(previous)->GetStartSector());
    }
    const TargetPartitionVerdict verdict = CTargetPartitionRules::Judge(facts);
    if (!verdict.usable)
        return Refuse(verdict);
    wizard_->EnableNextBtn(1);
    info->bTargetUsable = 1;
}

bool CTargetPartitionPageLogic::OnNextClicked(int disk, int partition)
{
    TagRestoreInfo* info = wizard_->GetParam();
    // Next needs a partition row, a task object and a row that passed RowChanged.
    if (info->pTasque == nullptr || partition < 0 || info->bTargetUsable == 0)
        return false;
    __PARTITION_INFO_CMD record{};
    if (info->pTasque->EnumGetPartitionInfo(disk, partition, &record) != 0)
        return false;
    // A partition with either boot flag set gets a warning, and the page stays.
    if ((record.Flags & (KS_PART_FLAG_BOOT_A | KS_PART_FLAG_BOOT_B)) != 0) {
        if (message_)
            message_("Warning", GTK_MB_ICON_WARNING, GTK_MB_OK, kCannotLock);
        return false;
    }
    const _KS_VOLUME* v = info->FirstVolume();
    // A locked volume going to a partition at a different start needs an answer of 0 from the
    // question box to go on. Without a message callback, the page stays.
    if (v != nullptr && (v->Flags & (KS_VOLFLAG_PART_BIT1 | KS_VOLFLAG_PART_BIT2)) != 0 &&
        v->PartitionStart != record.StartSector) {
        if (!message_ || message_("Warning", GTK_MB_ICON_QUESTION, GTK_MB_YESNO, kCannotBoot) != 0)
            return false;
    }
    // The disk is stored exactly as passed, not shifted to 1-based as the disk page does.
    info->targetPartition = record;
    info->chosenTarget = record;
    info->nTargetDisk = static_cast<uint32_t>(disk);
    info->bMakePrimary = record.Primary;
    AddPartitionParam& p = info->selectedTarget;
    // The parameters are zeroed first, so every field not set below, including unused name bytes,
    // is 0.
    std::memset(&p, 0, sizeof p);
    p.FileSystem = record.FileSystemType;
    p.FirstSector = record.StartSector;
    // LastSector is inclusive. For example, start 63 with 100 sectors gives 162.
    p.LastSector = record.StartSector + record.SectorCount - 1;
    std::memcpy(p.Name, record.VolumeLabel, sizeof record.VolumeLabel);
    p.DriveLetter = record.DriveLetter;
    p.Primary = record.Primary;
    p.SectorsPerCluster = record.SectorsPerCluster;
    p.PartitionType = 0;
    info->nLastPage = RESTORE_PAGE_TARGET_PARTITION;
    _KS_DISK_INFO diskInfo{};
    // The read is not checked. On failure, the zeroed diskInfo is logged as zeros.
    info->pTasque->EnumGetDiskInfo(disk, &diskInfo);
    if (v != nullptr)
        CLogWriter::Log("SrcDiskInfo: Head: %d, Track: %d, BytePerSector: %d", int(v->Heads), int(v->SectorsPerTrack),
                        int(v->BytesPerSector));
    CLogWriter::Log("TargetDiskInfo: Head: %d, Track: %d, BytePerSector: %d", int(diskInfo.TracksPerCylinder),
                    int(diskInfo.SectorsPerTrack), int(diskInfo.BytesPerSector));
    wizard_->OnNext();
    return true;
}
