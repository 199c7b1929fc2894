/*
 * Turns a RestoreRunRequest into queued restore items by one of three paths: a whole disk, a boot
 * record only, or one partition. The disk and partition paths delete and add partitions through
 * ITasque, find the item each new partition became, and set its type id, used sectors and active
 * flag. Each item then goes to AddRestore. The table is written through IRestoreDiskTables only
 * after the engine has accepted every item. Fail records the code and the text and calls Refresh
 * to drop the unwritten edits. out.ready is set only at the end of a path that fully succeeded.
 */
#include "CRestoreRunPreparer.h"

#include <cstring>

#include "FatTempSpaceText.h"
#include "ItemQuery.h"
#include "KSResult.h"
#include "PartitionRules.h"
#include "RestoreTargetRecords.h"
#include "SourceVolumeFacts.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IFileSystemPartitionExtendInfoEditor.h"
#include "vessmar/IIterator.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"
#include "vessmar/IPartitionEntryEditor.h"
#include "vessmar/IPartitionManager.h"

namespace {

// The restore engine's refusal of a FAT item whose copier's temporary folder is too
// small, and the item's volume type of a FAT32 partition.
constexpr unsigned long kFatTempSpaceKind = 0x263;
constexpr uint16_t kFat32VolumeType = 3;

// The partition just made gets the type id of the file system restored onto it (the
// source's own where it still names it).
void SetRestoredTypeId(IManagerItem* item, uint32_t kind, unsigned sourceType)
{
    // If either interface is missing, the type stays as AddPartition made it.
    auto* entry = QueryItem<IPartitionEntry>(item);
    auto* editor = QueryItem<IPartitionEntryEditor>(item);
    if (entry == nullptr || editor == nullptr)
        return;
    const unsigned made = static_cast<unsigned>(entry->GetPartitionType());
    const unsigned type = RestoredPartitionTypeId(kind, sourceType, made, entry->GetSectorCount());
    // A zero from RestoredPartitionTypeId means no change, and an equal value skips the write.
    if (type != 0 && type != made)
        editor->SetPartitionType(type);
}

// The item's first try that the device manager finds, or null.
struct FindTry {
    // first and count are the span passed to FindPartition.
    uint64_t first;
    uint64_t count;
    // The number of tracks by which this try's start lies past the planned first sector.
    // RestorePartition turns it back into a sector as s + k * spt.
    unsigned k;
};

// Tries the spans in order and stops at the first one found. k is set only on success. lastCode
// holds the last call's code, so after a miss it is the code from the final try, which may be 0.
IManagerItem* FindFirst(ITasque* tasque, uint8_t disk, const FindTry* tries, size_t n, unsigned& k,
                        unsigned long& lastCode)
{
    for (size_t i = 0; i < n; ++i) {
        IManagerItem* item = nullptr;
        lastCode = tasque->FindPartition(disk, tries[i].first, tries[i].count, &item);
        if (lastCode == 0 && item != nullptr) {
            k = tries[i].k;
            return item;
        }
    }
    return nullptr;
}

NewPartitionFacts FactsOf(IPartitionEntry* entry)
{
    // A null entry gives default facts.
    NewPartitionFacts f;
    if (entry != nullptr) {
        f.start = entry->GetStartSector();
        f.sectors = entry->GetSectorCount();
        f.hidden = entry->GetHiddenSectors();
    }
    return f;
}

// Used sectors of the new partition: the image's figure, not one measured on the
// empty partition.
bool SetUsed(IManagerItem* item, uint64_t used)
{
    // Returns false when the item has no editor. RestorePartition fails on that, while RestoreDisk
    // goes on.
    auto* editor = QueryItem<IFileSystemPartitionExtendInfoEditor>(item);
    if (editor == nullptr)
        return false;
    editor->SetUsedSectors(used);
    editor->SetUsedSectorsSource(USED_SECTORS_FROM_CALLER);
    return true;
}

// Clears the active flag on every sibling that the parent's partition manager lists, skipping
// entries of type 0. The caller then sets this item active.
void DeactivateOthers(IManagerItem* item)
{
    auto* manager = QueryItem<IPartitionManager>(item->GetParent());
    if (manager == nullptr)
        return;
    IIterator* it = manager->CreateIterator();
    if (it == nullptr)
        return;
    while (IManagerItem* other = it->Next()) {
        auto* entry = QueryItem<IPartitionEntry>(other);
        auto* editor = QueryItem<IPartitionEntryEditor>(other);
        if (entry != nullptr && editor != nullptr && entry->GetPartitionType() != 0)
            editor->SetActive(false);
    }
    it->Release();
}

} // namespace

CRestoreRunPreparer::CRestoreRunPreparer(IRestoreDiskTables& tables, KS_CMD_CALLBACK callback, void* context)
    : tables_(tables), callback_(callback), context_(context)
{
}

void CRestoreRunPreparer::Fail(RestoreRunOutcome& out, unsigned long code, const char* text)
{
    out.ready = false;
    // A zero code is replaced by a console wrong-object code, so failedCode is never 0 after a
    // Fail.
    out.failedCode = code != 0 ? code : KS_RESULT(KS_MODULE_CONSOLE, KS_KIND_WRONG_OBJECT);
    out.failedText = text;
    // Every partition edit made so far lives only in the device manager's memory.
    tables_.Refresh();
}

// For a partition item, the geometry comes from its parent disk. spc = spt * tracks per cylinder,
// for example 63 * 255 = 16065. The callers use only spt.
bool CRestoreRunPreparer::Geometry(const RestoreRunRequest& r, uint64_t& spt, uint64_t& spc) const
{
    IManagerItem* parent = r.targetItem->GetParent();
    auto* geometry = QueryItem<IDiskGeometry>(parent != nullptr ? parent : r.targetItem);
    if (geometry == nullptr)
        return false;
    spt = geometry->GetSectorsPerTrack();
    spc = static_cast<uint32_t>(geometry->GetSectorsPerTrack() * geometry->GetTracksPerCylinder());
    return true;
}

RestoreRunOutcome CRestoreRunPreparer::Prepare(const RestoreRunRequest& r)
{
    RestoreRunOutcome out;
    // This early return leaves ready false and failedCode 0, with no Fail and no Refresh.
    if (r.targetItem == nullptr || r.tasque == nullptr)
        return out; // nothing to restore onto: nothing shown, nothing started
    uint64_t spt = 0, spc = 0;
    if (!Geometry(r, spt, spc)) {
        Fail(out, 0);
        return out;
    }
    // diskRestore wins over mbrOnly.
    if (r.diskRestore)
        RestoreDisk(r, spt, out);
    else if (r.mbrOnly)
        RestoreMBR(r, out);
    else
        RestorePartition(r, spt, out);
    return out;
}

bool CRestoreRunPreparer::Queue(ITasque* tasque, _KS_VOLUME* source, const _RESTORE_INFO& target,
                                unsigned long option, RestoreRunOutcome& out)
{
    // The callback is set again before each AddRestore. A target is recorded in queued only once
    // the engine has accepted it.
    tasque->RestoreSetCallBack(callback_, context_);
    const unsigned long code = tasque->AddRestore(source, &target, option);
    if (code != 0) {
        Fail(out, code);
        // Only the FAT temporary-space refusal gets a detail text, built from the volume and the
        // target's sector count.
        if (KSResultKind(code) == kFatTempSpaceKind && source != nullptr)
            out.failedDetail = FatTempSpaceText(*source, target.SectorCount, target.VolumeType == kFat32VolumeType);
        return false;
    }
    out.queued.push_back(target);
    return true;
}

void CRestoreRunPreparer::RestoreMBR(const RestoreRunRequest& r, RestoreRunOutcome& out)
{
    _KS_VOLUME none;
    std::memset(&none, 0, sizeof none);
    // targetDisk is 1-based on this path, so 1 is subtracted. The boot record is queued with a
    // zeroed volume as its source, and no table is written.
    const auto disk = static_cast<uint8_t>(r.targetDisk - 1);
    if (Queue(r.tasque, &none, BootRecordTarget(disk, static_cast<uint8_t>(r.sourceDisk)), 0, out))
        out.ready = true;
}

void CRestoreRunPreparer::RestoreDisk(const RestoreRunRequest& r, uint64_t spt, RestoreRunOutcome& out)
{
    ITasque* tasque = r.tasque;
    const auto n = static_cast<uint8_t>(r.targetDisk - 1);
    IManagerItem* diskItem = nullptr;
    unsigned long code = tasque->GetDiskItem(n, &diskItem);
    if (code != 0 || diskItem == nullptr)
        return Fail(out, code);
    // The old partitions go in memory only; the disk keeps them until the new
    // layout is complete and written.
    code = tasque->DeletePartition(n, ~0ull, 0);
    if (code != 0)
        return Fail(out, code);

    std::vector<_RESTORE_INFO> targets;
    std::vector<unsigned long> options;
    std::vector<_KS_VOLUME*> sources;
    // Every plan entry needs a source volume. A missing one fails with the disk-too-small text.
    for (size_t i = 0; i < r.plan.size(); ++i) {
        if (i >= r.volumes.size() || r.volumes[i] == nullptr)
            return Fail(out, 0, kDiskTooSmall);
        TagRSPartitionInfo entry = r.plan[i];
        // The new partitions get no drive letter.
        entry.addParam.DriveLetter = RESTORE_INFO_NO_LETTER;
        entry.u8DriveLetter = RESTORE_INFO_NO_LETTER;
        _KS_VOLUME& v = *r.volumes[i];
        code = tasque->AddPartition(n, entry.addParam);
        if (code != 0)
            return Fail(out, code, kDiskTooSmall);

        const uint64_t s = entry.addParam.FirstSector, e = entry.addParam.LastSector;
        IManagerItem* item = nullptr;
        unsigned k = 0;
        // For a primary partition that does not start at sector 0, the planned span is tried
        // first. The second try shifts the start by spt minus the source's PartitionStart. For
        // example, with spt 63 and a source starting at 2048, m = -1985: the start moves 1985
        // sectors earlier and the count grows by 1985.
        if (s != 0 && entry.addParam.Primary == 1) {
            const int64_t m = static_cast<int64_t>(spt) - static_cast<int64_t>(v.PartitionStart);
            const FindTry tries[] = {{s, e - s + 1, 0},
                                     {uint64_t(int64_t(s) + m), uint64_t(int64_t(e - s + 1) - m), 0}};
            item = FindFirst(tasque, n, tries, 2, k, code);
        } else {
            const FindTry tries[] = {{s + spt, e - s - spt + 1, 0}};
            item = FindFirst(tasque, n, tries, 1, k, code);
        }
        if (item == nullptr)
            return Fail(out, code);

        // Each source volume decides for itself whether it is restored sector by sector, which
        // becomes restore option 1.
        const bool sbs = RestoreSectorBySector(v);
        const uint32_t written = SourceVolumeFacts::RestoredKind(
            v, e - s + 1, static_cast<enumFILE_SYSTEM_TYPE>(entry.addParam.FileSystem), sbs);
        SetRestoredTypeId(item, written, entry.u32PartitionType);
        SetUsed(item, static_cast<uint64_t>(entry.s64UseSector));
        if (entry.u8Active != 0)
            if (auto* editor = QueryItem<IPartitionEntryEditor>(item))
                editor->SetActive(true);

        // Targets are only collected here and queued after the loop. A partition that cannot be
        // added therefore fails before any AddRestore.
        targets.push_back(
            DiskEntryTarget(n, entry, v, FactsOf(QueryItem<IPartitionEntry>(item)), spt, r.relayout, sbs));
        options.push_back(sbs ? 1 : 0);
        sources.push_back(&v);
    }

    // The engine accepts every item before the disk's table changes: an item it
    // refuses leaves the disk as it was.
    for (size_t i = 0; i < targets.size(); ++i)
        if (!Queue(tasque, sources[i], targets[i], options[i], out))
            return;
    // The boot-record item goes last, after every partition item.
    _KS_VOLUME none;
    std::memset(&none, 0, sizeof none);
    if (!Queue(tasque, &none, BootRecordTarget(n, static_cast<uint8_t>(r.sourceDisk)), 0, out))
        return;
    // The table is written once, after every item has been accepted.
    code = tables_.Write(diskItem);
    if (code != 0)
        return Fail(out, code);
    out.ready = true;
}

void CRestoreRunPreparer::RestorePartition(const RestoreRunRequest& r, uint64_t spt, RestoreRunOutcome& out)
{
    ITasque* tasque = r.tasque;
    if (r.volumes.empty() || r.volumes.front() == nullptr)
        return Fail(out, 0);
    _KS_VOLUME& v = *r.volumes.front();
    // Unlike RestoreDisk, targetDisk is used as it comes (0-based).
    const auto n = static_cast<uint8_t>(r.targetDisk);
    const AddPartitionParam& p = r.newParams;

    // The partition the earlier pages prepared gives way to the one edited since.
    const uint64_t t = r.targetPartition.StartSector, kCount = r.targetPartition.SectorCount;
    const uint64_t slot = static_cast<uint64_t>(r.newPartitionStart);
    const uint64_t slotSectors = static_cast<uint64_t>(r.newPartitionSectors);
    bool deleted;
    // This deletes the recorded partition. When it is neither made active nor primary, the span
    // starts one track in and is one track shorter. At sector 0 the span starts at spt. Otherwise
    // the whole span is deleted.
    if (!r.makeActive && !r.makePrimary)
        deleted = tasque->DeletePartition(n, t + spt, kCount - spt) == 0;
    else if (t == 0)
        deleted = tasque->DeletePartition(n, spt, kCount - spt) == 0;
    else
        deleted = tasque->DeletePartition(n, t, kCount) == 0;
    // The record may describe the partition as edited since; the slot the restore
    // mode page made it in is known.
    if (!deleted && tasque->DeletePartition(n, slot + spt, slotSectors - spt) != 0)
        tasque->DeletePartition(n, slot, slotSectors);

    // A failed add is not final yet: a try below may still find the partition. If none does,
    // addCode is reported in preference to the last find code.
    const unsigned long addCode = tasque->AddPartition(n, p);
    const uint64_t s = p.FirstSector, length = p.LastSector - p.FirstSector + 1;
    // The tries shift the start by 0, 1 or 2 tracks. With s 2048, length 10000 and spt 63 they are
    // (2048,10000), (2111,10000), (2111,9937), (2048,10063), (2174,10000) and (2174,9874).
    const FindTry tries[] = {{s, length, 0},
                             {s + spt, length, 1},
                             {s + spt, length - spt, 1},
                             {s, length + spt, 0},
                             {s + 2 * spt, length, 2},
                             {s + 2 * spt, length - 2 * spt, 2}};
    unsigned k = 0;
    unsigned long code = 0;
    IManagerItem* item = FindFirst(tasque, n, tries, 6, k, code);
    if (item == nullptr)
        return Fail(out, addCode != 0 ? addCode : code);

    SetRestoredTypeId(item, p.FileSystem, v.PartitionType);
    // Unlike the disk path, this path fails when the used sectors cannot be set.
    if (!SetUsed(item, v.UsedSectors))
        return Fail(out, 0);
    // This is set before the table write, so an outcome that fails afterwards still carries the
    // item.
    out.newTargetItem = item;
    if (r.makeActive) {
        DeactivateOthers(item);
        if (auto* editor = QueryItem<IPartitionEntryEditor>(item))
            editor->SetActive(true);
    }

    PartitionTargetInput in;
    in.disk = n;
    // The first sector comes from the try that matched, so a shift of k tracks moves it by k *
    // spt.
    in.first = s + k * spt;
    in.created = FactsOf(QueryItem<IPartitionEntry>(item));
    // The whole volume is counted only for a sector-by-sector restore, and only when the partition
    // starts at sector 0 or is not primary.
    in.countWholeVolume = (s == 0 || p.Primary != 1) && r.sectorBySector;
    in.kind = p.FileSystem;
    in.driveLetter = r.targetPartition.DriveLetter;
    in.makeActive = r.makeActive;
    in.makePrimary = r.makePrimary;
    const _RESTORE_INFO target = PartitionTarget(in, v);

    // The engine accepts the item before the disk's table changes: an item it refuses
    // leaves the disk as it was.
    if (!Queue(tasque, &v, target, r.sectorBySector ? 1 : 0, out))
        return;
    // The table written is the disk that holds the found partition.
    IManagerItem* disk = item->GetParent();
    code = tables_.Write(disk);
    if (code != 0)
        return Fail(out, code);
    out.ready = true;
}
