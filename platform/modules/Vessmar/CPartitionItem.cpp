/*
 * Answers the queries of a partition or a free stretch from the DosPartition and FileSystemInfo it
 * was made with. Edits of the active flag and type id go to its disk, which changes its table in
 * memory. Each public method defined here takes the module's lock first, so calls on items run one
 * at a time. Each item holds its disk from construction to destruction. Sector writes, mounting
 * and the mounted state are allowed only while the disk reports the partition as written as
 * listed.
 */
#include "CPartitionItem.h"

#include "CDiskItem.h"
#include "InterfaceKey.h"
#include "KSResult.h"
#include "VessmarLock.h"
#include "VessmarSystem.h"

// Holding the disk keeps disk_ valid for the item's whole life; the destructor releases the hold.
CPartitionItem::CPartitionItem(CDiskItem* disk, const DosPartition& partition, const FileSystemInfo& fileSystem)
    : disk_(disk), partition_(partition), fileSystem_(fileSystem), free_(false)
{
    disk_->Hold();
}

// Free space gets type 0, and its slot starts where it starts; free space inside the extended
// partition counts as not primary.
CPartitionItem::CPartitionItem(CDiskItem* disk, uint64_t start, uint64_t count, bool insideExtended)
    : disk_(disk), free_(true)
{
    partition_.start = start;
    partition_.slotStart = start;
    partition_.count = count;
    partition_.type = 0;
    partition_.primary = !insideExtended;
    disk_->Hold();
}

CPartitionItem::~CPartitionItem() { disk_->Unhold(); }

IObject* CPartitionItem::GetInterface(const char* key)
{
    VessmarGuard guard(VessmarLock());
    // The entry interfaces are tested first so that free space answers them; every interface after
    // the free_ test is answered by partitions only.
    if (IsKeyOf<IManagerItem>(key))
        return static_cast<IManagerItem*>(this);
    if (IsKeyOf<IPartitionEntry>(key))
        return static_cast<IPartitionEntry*>(this);
    if (free_)
        return nullptr;
    if (IsKeyOf<IPartitionEntryEditor>(key))
        return static_cast<IPartitionEntryEditor*>(this);
    if (IsKeyOf<IFileSystemPartition>(key))
        return static_cast<IFileSystemPartition*>(this);
    if (IsKeyOf<IFileSystemPartitionEditor>(key))
        return static_cast<IFileSystemPartitionEditor*>(this);
    if (IsKeyOf<IFileSystemPartitionExtendInfo>(key))
        return static_cast<IFileSystemPartitionExtendInfo*>(this);
    if (IsKeyOf<IFileSystemPartitionExtendInfoEditor>(key))
        return static_cast<IFileSystemPartitionExtendInfoEditor*>(this);
    if (IsKeyOf<IPartitionBootInfo>(key))
        return static_cast<IPartitionBootInfo*>(this);
    if (IsKeyOf<IVolumeEntryInfo>(key))
        return static_cast<IVolumeEntryInfo*>(this);
    return nullptr;
}

// Caller references are counted under the lock, so counting is serialized with the item's other
// calls.
unsigned long CPartitionItem::Release()
{
    VessmarGuard guard(VessmarLock());
    return ReleaseCallerRef();
}

unsigned long CPartitionItem::AddRef()
{
    VessmarGuard guard(VessmarLock());
    return AddCallerRef();
}

IManagerItem* CPartitionItem::GetParent()
{
    VessmarGuard guard(VessmarLock());
    return disk_;
}

unsigned long long CPartitionItem::GetStartSector()
{
    VessmarGuard guard(VessmarLock());
    return partition_.start;
}

unsigned long long CPartitionItem::GetSectorCount()
{
    VessmarGuard guard(VessmarLock());
    return partition_.count;
}

unsigned long long CPartitionItem::GetHiddenSectors()
{
    VessmarGuard guard(VessmarLock());
    // Hidden sectors are the distance from the partition's slot start to its data: a logical
    // partition at 2111 whose slot starts at 2048 has 63.
    return free_ ? 0 : partition_.start - partition_.slotStart;
}

bool CPartitionItem::IsActive()
{
    VessmarGuard guard(VessmarLock());
    return !free_ && partition_.active;
}

bool CPartitionItem::IsPrimary()
{
    VessmarGuard guard(VessmarLock());
    return partition_.primary;
}

unsigned int CPartitionItem::GetPartitionType()
{
    VessmarGuard guard(VessmarLock());
    return free_ ? 0 : partition_.type;
}

unsigned long CPartitionItem::SetActive(bool active)
{
    VessmarGuard guard(VessmarLock());
    // The disk applies the edit to its table in memory and returns the result; nothing reaches the
    // disk before the disk's Write.
    return disk_->SetActive(this, active);
}

unsigned long CPartitionItem::SetPartitionType(unsigned int id)
{
    VessmarGuard guard(VessmarLock());
    return disk_->SetPartitionType(this, id);
}

const char* CPartitionItem::GetVolumeLabel()
{
    VessmarGuard guard(VessmarLock());
    return fileSystem_.label.c_str();
}

enumFILE_SYSTEM_TYPE CPartitionItem::GetFileSystemType()
{
    VessmarGuard guard(VessmarLock());
    return fileSystem_.kind;
}

unsigned long long CPartitionItem::GetVolumeSerial()
{
    VessmarGuard guard(VessmarLock());
    return fileSystem_.serial;
}

unsigned long long CPartitionItem::GetUsedSectors()
{
    VessmarGuard guard(VessmarLock());
    // A figure set by the caller is answered only while the caller source is chosen; choosing the
    // measured source again keeps that figure for later.
    return useCallerUsed_ ? usedFromCaller_ : fileSystem_.usedSectors;
}

int CPartitionItem::GetSectorsPerCluster()
{
    VessmarGuard guard(VessmarLock());
    return fileSystem_.sectorsPerCluster;
}

uint32_t CPartitionItem::GetReservedSectors()
{
    VessmarGuard guard(VessmarLock());
    return fileSystem_.reservedSectors;
}

unsigned long CPartitionItem::SetUsedSectors(unsigned long long used)
{
    VessmarGuard guard(VessmarLock());
    // A used count larger than the partition is refused and leaves any earlier figure and the
    // chosen source unchanged.
    if (used > partition_.count)
        return KS_RESULT(0, KS_KIND_BAD_ARGUMENT);
    // Setting a figure also makes it the one answered, until the measured source is chosen again.
    usedFromCaller_ = used;
    haveCallerUsed_ = true;
    useCallerUsed_ = true;
    return 0;
}

unsigned long CPartitionItem::SetUsedSectorsSource(unsigned long source)
{
    VessmarGuard guard(VessmarLock());
    if (source == USED_SECTORS_FROM_CALLER) {
        // Without a figure of the caller's (none set, or the one set was refused) the
        // measured one stands: answering 0 used sectors would pass any size check.
        if (!haveCallerUsed_)
            return KS_RESULT(0, KS_KIND_BAD_ARGUMENT);
        useCallerUsed_ = true;
        return 0;
    }
    if (source == USED_SECTORS_MEASURED) {
        useCallerUsed_ = false;
        return 0;
    }
    return KS_RESULT(0, KS_KIND_BAD_ARGUMENT);
}

// The two boot answers say whether the partition cannot be locked because the running
// machine works from it; a boot sector alone locks nothing.
bool CPartitionItem::HasBootRecord()
{
    VessmarGuard guard(VessmarLock());
    return VessmarRoleOf(disk_->Entry(), partition_.start).system;
}

bool CPartitionItem::IsSystemPartition()
{
    VessmarGuard guard(VessmarLock());
    return VessmarRoleOf(disk_->Entry(), partition_.start).bootFiles;
}

unsigned long CPartitionItem::ReadBootSector(void* buffer, unsigned long count)
{
    VessmarGuard guard(VessmarLock());
    // The count is in sectors, bounded by the partition's size; the method returns 0 on a bad
    // argument or a failed read, otherwise the count read.
    if (buffer == nullptr || count == 0 || count > partition_.count)
        return 0;
    CDiskFile disk(disk_->Path(), false);
    return disk.Read(partition_.start, static_cast<unsigned>(count), buffer) ? count : 0;
}

unsigned long CPartitionItem::WriteBootSector(const void* buffer, unsigned long count)
{
    VessmarGuard guard(VessmarLock());
    // Only a partition that is on the disk as it is now may have its sectors written.
    if (buffer == nullptr || count == 0 || count > partition_.count || !disk_->IsWrittenAsListed(this))
        return 0;
    CDiskFile disk(disk_->Path(), true);
    // The method returns count only when both the write and the flush succeed.
    return disk.Write(partition_.start, static_cast<unsigned>(count), buffer) && disk.Flush() ? count : 0;
}

char CPartitionItem::GetDriveLetter()
{
    VessmarGuard guard(VessmarLock());
    // A volume that the platform's drive table names has that letter; otherwise the
    // letter recorded for a planned partition, if any.
    if (!free_) {
        const char fromTable = VessmarDriveLetter(disk_->Entry(), partition_.start);
        if (fromTable != 0)
            return fromTable;
    }
    return letter_;
}

unsigned long CPartitionItem::SetDriveLetter(char letter)
{
    VessmarGuard guard(VessmarLock());
    // Lower case is folded to upper case; 0 clears the letter, and any other value outside A to Z
    // is refused.
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    if (letter != 0 && (letter < 'A' || letter > 'Z'))
        return KS_RESULT(0, KS_KIND_BAD_ARGUMENT);
    letter_ = letter;
    return 0;
}

bool CPartitionItem::OnDiskAsListed() const
{
    // Only a partition that is on the disk as it is now has a volume.
    return !free_ && disk_->IsWrittenAsListed(this);
}

unsigned long CPartitionItem::MountVolume()
{
    VessmarGuard guard(VessmarLock());
    if (!OnDiskAsListed())
        return KS_RESULT(0, KS_KIND_WRONG_OBJECT);
    // The recorded letter, which may be 0, goes with the request.
    return VessmarSetMounted(disk_->Entry(), partition_.start, letter_, true);
}

bool CPartitionItem::IsVolumeMounted(char)
{
    VessmarGuard guard(VessmarLock());
    // The hint is not used; free space, and any partition of a disk that holds unwritten edits,
    // answers false.
    return OnDiskAsListed() && VessmarIsMounted(disk_->Entry(), partition_.start);
}

unsigned long CPartitionItem::UnmountVolume()
{
    VessmarGuard guard(VessmarLock());
    if (!OnDiskAsListed())
        return KS_RESULT(0, KS_KIND_WRONG_OBJECT);
    return VessmarSetMounted(disk_->Entry(), partition_.start, letter_, false);
}
