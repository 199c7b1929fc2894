// The disk walk of the Windows smoke test, run on the engines as their callers drive
// them (built for both systems, so that each build's steps are the same program):
//
//   DiskWalk list                         every disk and partition the disk enumeration lists
//   DiskWalk check IMAGE                  checks every volume of the set's last version
//   DiskWalk restore IMAGE FROM TO [--whole | --volume N]
//       restores every volume of the set (or volume N alone) onto disk TO where it lay
//       on disk FROM (as the disk enumeration lists FROM); --whole restores the disk as
//       a whole, as the console does: TO gets FROM's partitions through the device
//       manager ("Vessmar"), then the volumes, then the set's boot track
//
// Disks are numbered as "\\.\PhysicalDriveN"; the Linux build takes them from
// RVD_DISK_IMAGES. Each command ends with a line "result 0x<code>" and exits 0 only
// when the code is 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ICensa.h"
#include "IKSCheck.h"
#include "IKSRestore.h"
#include "MomPtr.h"
#include "vessmar/IDiskEntry.h"
#include "vessmar/IIterator.h"
#include "vessmar/IManager.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntryEditor.h"
#include "vessmar/IPartitionManager.h"
#include "vessmar/IPartitionTableChainWriter.h"
#include "vessmar/IVessmarModule.h"

namespace {

std::wstring Wide(const char* text)
{
    std::wstring out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

int Ended(unsigned long result)
{
    std::printf("result 0x%08lX\n", result);
    return result == 0 ? 0 : 1;
}

void Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

struct Listed {
    unsigned long long index; // the disk enumeration's number of the partition
    _KS_PARTITION_INFO info;
};

// The partitions (not free space) of a disk as the disk enumeration lists them.
std::vector<Listed> PartitionsOf(ICensa* censa, unsigned long long disk, unsigned long& result)
{
    std::vector<Listed> found;
    unsigned long long count = 0;
    if ((result = censa->GetPartitionCount(disk, &count)) != 0)
        return found;
    for (unsigned long long i = 0; i < count; ++i) {
        _KS_PARTITION_INFO info{};
        unsigned long long hidden = 0;
        if ((result = censa->GetPartitionInfo(disk, i, &info, &hidden)) != 0)
            return found;
        if (info.PartitionType != 0)
            found.push_back({i, info});
    }
    return found;
}

int List()
{
    ICensa* censa = CreateCensaObj();
    unsigned long long disks = 0;
    unsigned long result = censa->GetDiskCount(&disks);
    for (unsigned long long disk = 0; result == 0 && disk < disks; ++disk) {
        _KS_DISK_INFO info{};
        if ((result = censa->GetDiskInfo(disk, &info)) != 0)
            break;
        std::printf("disk %llu %s sectors=%llu heads=%u sectors-per-track=%u\n", disk, censa->GetDiskPath(disk).c_str(),
                    static_cast<unsigned long long>(info.TotalSectors), static_cast<unsigned>(info.TracksPerCylinder),
                    static_cast<unsigned>(info.SectorsPerTrack));
        for (const Listed& listed : PartitionsOf(censa, disk, result)) {
            const _KS_PARTITION_INFO& p = listed.info;
            std::printf("partition %llu %llu start=%llu, size=%llu, type=%x%s fs=%u hidden=%llu label=%s\n", disk,
                        listed.index, static_cast<unsigned long long>(p.StartSector), static_cast<unsigned long long>(p.SectorCount),
                        static_cast<unsigned>(p.PartitionType), (p.Flags & KS_PART_FLAG_ACTIVE) ? ", bootable" : "",
                        static_cast<unsigned>(p.FileSystemType), static_cast<unsigned long long>(p.HiddenSectors),
                        p.VolumeLabel);
        }
    }
    return Ended(result);
}

int Check(const char* image)
{
    void* object = nullptr;
    unsigned long result = KSCreateObjectCheck(0, KS_CHECK_OBJECT_KIND, &object);
    if (result != 0 || object == nullptr)
        return Ended(result != 0 ? result : ~0ul);
    IKSCheck* checker = static_cast<IKSCheck*>(object);
    std::wstring path = Wide(image);
    // Asking whether the set has a password settles that it needs none.
    checker->IsPwdProtect(&path[0]);
    _KS_VERSION version{};
    int count = 1; // the checker takes the room it has in count
    if ((result = checker->GetImageVersions(&version, 1, &count, &path[0])) == 0)
        result = checker->SetImgInfo(&version, &path[0]);
    _KS_VOLUME volumes[16];
    count = 16;
    if (result == 0)
        result = checker->GetImgVolumes(volumes, 16, &count, &version);
    for (int i = 0; result == 0 && i < count && i < 16; ++i)
        result = checker->AddCheck(&volumes[i]);
    if (result == 0)
        result = checker->Execute();
    _KS_PROGRESS_INFO progress{};
    while (result == 0) {
        checker->GetCheckProgress(&progress);
        if (progress.State == KS_CHECK_STATE_FINISH || progress.State == KS_CHECK_STATE_USER_CANCEL) {
            result = progress.Result;
            break;
        }
        Wait();
    }
    std::printf("checked %d volumes\n", count);
    checker->Release();
    return Ended(result);
}

template <class I>
I* As(IObject* object)
{
    return object != nullptr ? object->GetInterfaceT<I>(MomGetTypeNameT<I>()) : nullptr;
}

// Lays the partitions out on disk "to" through the device manager, as the console's
// restore pages do before a whole disk is restored: 0 or a failure code.
unsigned long LayOut(unsigned to, const std::vector<Listed>& partitions)
{
    IVessmarModule* module = OpenModuleT<IVessmarModule>("Vessmar");
    if (module == nullptr)
        return ~0ul;
    module->Refresh(0);
    IManager* manager = module->GetManager();
    CMomPtr<IIterator> disks(manager != nullptr ? manager->CreateIterator() : nullptr);
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "\\\\.\\PhysicalDrive%u", to);
    IManagerItem* disk = nullptr;
    while (IManagerItem* item = disks.Get() != nullptr ? disks->Next() : nullptr) {
        IDiskEntry* entry = As<IDiskEntry>(item);
        if (entry != nullptr && std::strcmp(entry->GetDeviceName(), wanted) == 0)
            disk = item;
    }
    IPartitionManager* table = As<IPartitionManager>(disk);
    IPartitionTableChainWriter* writer = As<IPartitionTableChainWriter>(disk);
    if (table == nullptr || writer == nullptr)
        return ~0ul;
    unsigned long result = table->DeleteAllPartitions();
    for (const Listed& p : partitions) {
        if (result != 0)
            break;
        AddPartitionParam record{};
        record.FileSystem = p.info.FileSystemType;
        record.FirstSector = p.info.StartSector;
        record.LastSector = p.info.StartSector + p.info.SectorCount - 1;
        record.Primary = p.info.Primary;
        record.PartitionType = p.info.PartitionType;
        IManagerItem* made = table->CreatePartition(&record, 0);
        IPartitionEntryEditor* editor = As<IPartitionEntryEditor>(made);
        if (editor == nullptr)
            result = ~0ul;
        else if ((p.info.Flags & KS_PART_FLAG_ACTIVE) != 0)
            result = editor->SetActive(true);
    }
    if (result == 0)
        result = writer->Write();
    std::printf("laid the table out on disk %u through the device manager: 0x%08lX\n", to, result);
    return result;
}

int Restore(const char* image, unsigned from, unsigned to, bool whole, long only)
{
    void* object = nullptr;
    unsigned long result = KSCreateObjectRt(0, KS_RESTORE_KIND, &object);
    if (result != 0 || object == nullptr)
        return Ended(result != 0 ? result : ~0ul);
    IKSRestore* engine = static_cast<IKSRestore*>(object);
    // A whole disk is restored as one: the fix-ups run for the disk once it is whole.
    engine->SetDiskMode(whole ? 1 : 0);
    std::wstring path = Wide(image);
    _KS_VERSION version{};
    unsigned long count = 0;
    if ((result = engine->GetImageVersions(&version, 1, &count, &path[0])) == 0)
        result = engine->SetImgInfo(&version, &path[0]);
    _KS_VOLUME volumes[16];
    if (result == 0)
        result = engine->GetImgVolumes(volumes, 16, &count, &version);
    const std::vector<Listed> places = PartitionsOf(CreateCensaObj(), from, result);
    if (result == 0 && whole)
        result = LayOut(to, places);
    for (unsigned long i = 0; result == 0 && i < count && i < 16; ++i) {
        if (only >= 0 && i != static_cast<unsigned long>(only))
            continue;
        const _KS_PARTITION_INFO* place = nullptr;
        for (const Listed& p : places)
            if (p.info.StartSector == volumes[i].PartitionStart)
                place = &p.info;
        if (place == nullptr) {
            std::fprintf(stderr, "volume %lu: disk %u lists no partition at sector %llu\n", i, from,
                         static_cast<unsigned long long>(volumes[i].PartitionStart));
            result = ~0ul;
            break;
        }
        _KS_RESTORE_TARGET target{};
        target.DiskNumber = static_cast<uint8_t>(to);
        target.FirstSector = place->StartSector;
        target.SectorCount = place->SectorCount;
        target.HiddenSectors = place->HiddenSectors;
        result = engine->AddRestore(&volumes[i], &target, 0);
        std::printf("queued volume %lu onto disk %u at %llu: 0x%08lX\n", i, to,
                    static_cast<unsigned long long>(target.FirstSector), result);
    }
    // The boot track last: its code and the rest of its track go under the table laid out.
    if (result == 0 && whole && count > 0) {
        _KS_RESTORE_TARGET track{};
        track.DiskNumber = static_cast<uint8_t>(to);
        track.ImageDisk = static_cast<uint8_t>(volumes[0].DiskNumber);
        result = engine->AddRestore(&volumes[0], &track, 0);
        std::printf("queued the boot track onto disk %u: 0x%08lX\n", to, result);
    }
    if (result == 0)
        result = engine->Execute();
    _KS_PROGRESS_INFO progress{};
    while (result == 0) {
        engine->GetRestoreProgress(&progress);
        if (progress.State == RESTORE_STATE_FINISH || progress.State == RESTORE_STATE_USER_CANCEL) {
            result = progress.Result;
            break;
        }
        Wait();
    }
    engine->Release();
    return Ended(result);
}

int Usage()
{
    std::fprintf(stderr, "usage: DiskWalk list | check IMAGE | restore IMAGE FROM TO [--whole | --volume N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "list") == 0)
        return List();
    if (argc == 3 && std::strcmp(argv[1], "check") == 0)
        return Check(argv[2]);
    if ((argc == 5 || argc == 6 || argc == 7) && std::strcmp(argv[1], "restore") == 0) {
        const bool whole = argc == 6 && std::strcmp(argv[5], "--whole") == 0;
        const bool one = argc == 7 && std::strcmp(argv[5], "--volume") == 0;
        if ((argc == 6 && !whole) || (argc == 7 && !one))
            return Usage();
        return Restore(argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)),
                       static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)), whole,
                       one ? std::strtol(argv[6], nullptr, 10) : -1);
    }
    return Usage();
}
