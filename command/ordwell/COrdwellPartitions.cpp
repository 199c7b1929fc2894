// Partition edits through the device manager module: add, delete, find, the disk's
// item and the test of a range for a new partition.
#include "COrdwell.h"
#include "OrdwellGuards.h"
#include "VessmarPartitionWalk.h"
#include "vessmar/IIterator.h"
#include "vessmar/IManager.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionManager.h"
#include "vessmar/IVessmarModule.h"

// The module is asked afresh each time: its list follows the disks as they are now.
IPartitionManager* COrdwell::FindDisk(uint8_t disk, IManagerItem** itemOut)
{
    // With no module opener set, or no module, manager or iterator, every caller sees no disk.
    IVessmarModule* module = modules_.openVessmar != nullptr ? modules_.openVessmar() : nullptr;
    if (module == nullptr)
        return nullptr;
    IManager* manager = module->GetManager();
    if (manager == nullptr)
        return nullptr;
    IIterator* disks = manager->CreateIterator();
    if (disks == nullptr)
        return nullptr;
    IManagerItem* item = nullptr;
    // Next is called disk + 1 times, so item lands on the zero-based position disk: disk 2 takes
    // three calls, and a list shorter than that ends in null.
    for (unsigned index = 0; index <= disk; ++index) {
        item = disks->Next();
        if (item == nullptr)
            break;
    }
    disks->Release();
    if (item == nullptr)
        return nullptr;
    if (itemOut != nullptr)
        *itemOut = item;
    // The partition manager is the item's own interface, asked by type name; a null here also
    // reads as no disk.
    return item->GetInterfaceT<IPartitionManager>(MomGetTypeNameT<IPartitionManager>());
}

unsigned long COrdwell::OnAddPartition(_KS_CMD_PACKET* packet, _KS_CMD_PACKET**)
{
    const auto* r = Request<KS_CMD_ADD_PARTITION_REQUEST>(packet);
    IManagerItem* item = nullptr;
    IPartitionManager* disk = FindDisk(r->Disk, &item);
    if (disk == nullptr)
        return OrdwellResult::kAddNoDisk;
    const AddPartitionParam param = r->Param;
    if (disk->CreatePartition(&param, 0) == nullptr)
        return OrdwellResult::kAddFailed;
    // Noted only after the module accepts the edit, so a failed create leaves the disk unmarked.
    NoteTableEdit(item);
    return 0;
}

unsigned long COrdwell::OnDeletePartition(_KS_CMD_PACKET* packet, _KS_CMD_PACKET**)
{
    const auto* r = Request<KS_CMD_DISK_RANGE_REQUEST>(packet);
    IManagerItem* diskItem = nullptr;
    IPartitionManager* disk = FindDisk(r->Disk, &diskItem);
    if (disk == nullptr)
        return OrdwellResult::kDeleteNoDisk;
    // A First of all ones asks for every partition on the disk to go, and Second is not read.
    if (r->First.Get() == ~0ull) {
        if (disk->DeleteAllPartitions() != 0)
            return OrdwellResult::kDeleteAllFailed;
        NoteTableEdit(diskItem);
        return 0;
    }
    // Otherwise the partition is the one the walk finds for First and Second.
    IManagerItem* item = VessmarPartitionWalk::Find(disk, r->First.Get(), r->Second.Get());
    if (item == nullptr)
        return OrdwellResult::kDeleteNotFound;
    if (disk->DeletePartition(item) != 0)
        return OrdwellResult::kDeleteFailed;
    NoteTableEdit(diskItem);
    return 0;
}

unsigned long COrdwell::OnFindPartition(_KS_CMD_PACKET* packet, _KS_CMD_PACKET** holder)
{
    const auto* r = Request<KS_CMD_DISK_RANGE_REQUEST>(packet);
    IPartitionManager* disk = FindDisk(r->Disk);
    if (disk == nullptr)
        return OrdwellResult::kFindNoDisk;
    IManagerItem* item = VessmarPartitionWalk::Find(disk, r->First.Get(), r->Second.Get());
    if (item == nullptr)
        return OrdwellResult::kFindNotFound;
    auto* reply = Reply<KS_CMD_ITEM_REPLY>(holder, TASQUE_CMD_FIND_PARTITION);
    ORDWELL_NEEDS_REPLY(reply);
    // Item points at the caller's slot that receives the item pointer; without it nothing can be
    // handed back.
    if (reply->Item == nullptr)
        return KS_RESULT(KS_MODULE_COMMAND, KS_KIND_BAD_ARGUMENT);
    Hold(item);
    *reinterpret_cast<IManagerItem**>(reply->Item) = item;
    return 0;
}

unsigned long COrdwell::OnGetDiskItem(_KS_CMD_PACKET* packet, _KS_CMD_PACKET** holder)
{
    IManagerItem* diskItem = nullptr;
    if (FindDisk(Request<KS_CMD_DISK_RANGE_REQUEST>(packet)->Disk, &diskItem) == nullptr || diskItem == nullptr)
        return OrdwellResult::kDiskItemNoDisk;
    auto* reply = Reply<KS_CMD_ITEM_REPLY>(holder, TASQUE_CMD_GET_DISK_ITEM);
    ORDWELL_NEEDS_REPLY(reply);
    if (reply->Item == nullptr)
        return KS_RESULT(KS_MODULE_COMMAND, KS_KIND_BAD_ARGUMENT);
    // The caller gets the item's IManagerItem interface as asked by type name, not diskItem as the
    // iterator returned it.
    IManagerItem* item = diskItem->GetInterfaceT<IManagerItem>(MomGetTypeNameT<IManagerItem>());
    if (item == nullptr)
        return OrdwellResult::kDiskItemNoDisk;
    Hold(item);
    *reinterpret_cast<IManagerItem**>(reply->Item) = item;
    return 0;
}

// Whether [S, E] may take a new partition: not when an existing partition other than
// exactly [S, E] holds S or E, nor when the range swallows a partition whole.
unsigned long COrdwell::OnIsBadDisk(_KS_CMD_PACKET* packet, _KS_CMD_PACKET**)
{
    const auto* r = Request<KS_CMD_DISK_RANGE_REQUEST>(packet);
    IPartitionManager* disk = FindDisk(r->Disk);
    if (disk == nullptr)
        return OrdwellResult::kBadDiskNoDisk;
    const uint64_t first = r->First.Get();
    const uint64_t last = r->Second.Get();
    // Both bounds zero test the whole disk instead; only the low byte of that answer is returned.
    if (first == 0 && last == 0)
        return disk->TestWholeDisk() & 0xFF;
    VessmarPartitionWalk walk(disk);
    PartitionExtent p;
    while (walk.Next(p)) {
        // An empty extent is skipped: its end, start + count - 1, would fall before its start.
        if (p.count == 0)
            continue;
        const uint64_t s = p.start;
        const uint64_t e = p.start + p.count - 1;
        // A partition exactly on [first, last] does not count against the range.
        if (s == first && e == last)
            continue;
        // With a partition [100, 199]: [150, 300] starts inside it, [50, 120] ends inside it, and
        // [50, 300] swallows it whole, which is also reported as start inside.
        if (s <= first && first <= e)
            return OrdwellResult::kBadDiskStartInside;
        if (s <= last && last <= e)
            return OrdwellResult::kBadDiskEndInside;
        if (first < s && e < last)
            return OrdwellResult::kBadDiskStartInside;
    }
    return 0;
}
