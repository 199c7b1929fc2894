/*
 * Shared partition rules as free functions over the device manager's item interfaces: type id
 * tables, display names, FAT variant and cluster-size windows, and disk and neighbour tests. Sizes
 * are sector counts, and cluster sizes are sectors per cluster, powers of two up to 128. The
 * neighbour lookups walk the item's parent disk in list order with one iterator per call. Lookups
 * that need an interface assert it; the disk kind and primary tests answer false or 0 where it is
 * absent.
 */
#include "PartitionRules.h"

#include "ItemQuery.h"
#include "LayoutAssert.h"
#include "vessmar/IDiskDeviceType.h"
#include "vessmar/IIterator.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"
#include "vessmar/IPartitionManager.h"

// Cluster counts a volume of the variant may hold; FAT32 and every other kind get the default
// window.
FatClusterWindow FatClusterCountWindow(enumFILE_SYSTEM_TYPE fs)
{
    switch (fs) {
    case FILE_SYSTEM_FAT12:
        return {512, 4084};
    case FILE_SYSTEM_FAT16:
        return {4085, 65519};
    default:
        return {65520, 12288000};
    }
}

bool IsSurportPartitionType(int type)
{
    // Each 0x1x id is the hidden form of the 0x0x id with 0x10 added; the list carries it for
    // every id but 0x05.
    switch (type) {
    case 0x01: case 0x04: case 0x05: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x17: case 0x1B: case 0x1C: case 0x1E:
        return true;
    default:
        return false;
    }
}

bool IsFat32TypeId(unsigned type)
{
    return type == 0x0B || type == 0x0C || type == 0x1B || type == 0x1C;
}

unsigned SourceTypeIdToKeep(unsigned plannedKind, unsigned sourceType)
{
    // Example: planned FAT32 with source 0x1C keeps 0x1C; planned FAT32 with source 0x06 gives 0,
    // leaving the choice to the caller.
    if (plannedKind >= FILE_SYSTEM_OTHER && plannedKind <= FILE_SYSTEM_FOREIGN10)
        return sourceType;
    if (plannedKind == FILE_SYSTEM_FAT32 && IsFat32TypeId(sourceType))
        return sourceType;
    return 0;
}

unsigned RestoredPartitionTypeId(unsigned plannedKind, unsigned sourceType, unsigned madeType,
                                 unsigned long long sectors)
{
    // A kept id of 0 cannot be told from none kept, so a source id of 0 always falls through to
    // the switch.
    if (const unsigned kept = SourceTypeIdToKeep(plannedKind, sourceType))
        return kept;
    constexpr unsigned long long kFat16SmallSectors = 0x10000;
    switch (plannedKind) {
    case FILE_SYSTEM_FAT12:
        return 0x01;
    case FILE_SYSTEM_FAT16:
        if (sourceType == 0x0E || sourceType == 0x1E || madeType == 0x0E)
            return 0x0E;
        // Example with madeType 0x06 and source 0x06: 40,000 sectors give 0x04, 100,000 give 0x06.
        return sectors < kFat16SmallSectors ? 0x04 : 0x06;
    default:
        return madeType;
    }
}

std::string GetFileSystem(enumFILE_SYSTEM_TYPE fs, int partitionType)
{
    // Switches on the enum's numeric value; values not listed read as Unformatted, and kind 7
    // reads Unformatted only where IsSurportPartitionType accepts partitionType.
    switch (static_cast<int>(fs)) {
    case 0: return "FAT12";
    case 1: return "FAT16";
    case 2: return "FAT32";
    case 3: return "NTFS";
    case 4: case 5: case 8: case 10: return "Other";
    case 7: return IsSurportPartitionType(partitionType) ? "Unformatted" : "Other";
    case 9: return "Other(BitLocker Encrypted)";
    default: return "Unformatted";
    }
}

enumFILE_SYSTEM_TYPE GetFileSysTypeFromVoltype(unsigned short volumeType)
{
    switch (volumeType) {
    case 1: return FILE_SYSTEM_FAT12;
    case 2: return FILE_SYSTEM_FAT16;
    case 3: return FILE_SYSTEM_FAT32;
    case 4: return FILE_SYSTEM_NTFS;
    case 5: return FILE_SYSTEM_FOREIGN4;
    case 6: return FILE_SYSTEM_FOREIGN5;
    case 7: return FILE_SYSTEM_FOREIGN8;
    case 8: return FILE_SYSTEM_BITLOCKER;
    case 9: return FILE_SYSTEM_FOREIGN10;
    default: return FILE_SYSTEM_OTHER;
    }
}

long GetMatchingClusterSize(long wanted)
{
    // Smallest power of two from 1 to 128 at least wanted: 5 gives 8, 0 gives 1, and anything
    // above 128 comes back unchanged.
    for (long size = 1; size <= 128; size *= 2)
        if (size >= wanted)
            return size;
    return wanted;
}

long GetMatchingMaxClusterSize(long allowed)
{
    // Largest power of two from 128 down to 2 not above allowed: 100 gives 64, 300 gives 128, and
    // below 2 the value itself comes back.
    for (long size = 128; size >= 2; size /= 2)
        if (size <= allowed)
            return size;
    return allowed;
}

void GetFatMinAndMaxClusterSize(long long sectors, enumFILE_SYSTEM_TYPE fs, unsigned long& minCluster,
                                unsigned long& maxCluster)
{
    const double mb = (static_cast<double>(sectors) * 10) / 2048.0 / 10.0;
    const unsigned long long count = static_cast<unsigned long long>(mb * 2048.0);
    const FatClusterWindow window = FatClusterCountWindow(fs);
    // The fewest sectors a cluster may hold keep the cluster count within the window's largest,
    // rounded up and then up to a power of two; the most keep it above the smallest, rounded down.
    // Example: FAT16 at 1,048,576 sectors gives ceil(1,048,576 / 65,519) = 17, hence 32, and
    // 1,048,576 / 4,085 = 256, hence 128.
    long smallest = GetMatchingClusterSize(static_cast<long>((count + window.largest - 1) / window.largest));
    long largest = GetMatchingMaxClusterSize(static_cast<long>(count / window.smallest));
    if (fs == FILE_SYSTEM_FAT12 && smallest < 2)
        smallest = 2;
    // GetMatchingClusterSize can pass back more than 128, so both ends are clamped to 128.
    minCluster = static_cast<unsigned long>(smallest > 128 ? 128 : smallest);
    maxCluster = static_cast<unsigned long>(largest > 128 ? 128 : largest);
}

void GetFatMinAndMaxClusterSize(IManagerItem* item, enumFILE_SYSTEM_TYPE fs, unsigned long& minCluster,
                                unsigned long& maxCluster)
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(item);
    LAYOUT_ASSERT(entry != nullptr, "__null != pEntry", "PartitionCalculator");
    GetFatMinAndMaxClusterSize(static_cast<long long>(entry->GetSectorCount()), fs, minCluster, maxCluster);
}

// Each step follows the size window of the variant it leaves: a variant is given up
// only where it can no longer live, so the answer always lies inside its own window.
enumFILE_SYSTEM_TYPE GetFitFileSystem(enumFILE_SYSTEM_TYPE fs, unsigned long long sectors, bool growing)
{
    if (growing) {
        if (fs == FILE_SYSTEM_FAT12 && sectors > kFat12MaxSectors)
            fs = FILE_SYSTEM_FAT16;
        if (fs == FILE_SYSTEM_FAT16 && sectors >= kFat16MaxSectors)
            fs = FILE_SYSTEM_FAT32;
    } else {
        if (fs == FILE_SYSTEM_FAT32 && sectors < kFat32MinSectors)
            fs = FILE_SYSTEM_FAT16;
        // The steps run in order, so one call can pass through FAT16: a FAT32 volume shrunk to
        // 32,768 sectors ends as FAT12, and a FAT12 volume grown past 8,386,928 ends as FAT32.
        if (fs == FILE_SYSTEM_FAT16 && sectors < kFat16MinSectors)
            fs = FILE_SYSTEM_FAT12;
    }
    return fs;
}

bool IfNewPartitionSizeSurrportFileSystem(unsigned long long sectors, enumFILE_SYSTEM_TYPE& fs)
{
    // FAT12 and FAT16 are bounded on both sides, FAT32 and NTFS only from below, and any other
    // kind fits every size.
    switch (fs) {
    case FILE_SYSTEM_FAT12:
        return sectors >= kFat12MinSectors && sectors <= kFat12MaxSectors;
    case FILE_SYSTEM_FAT16:
        return sectors >= kFat16MinSectors && sectors <= kFat16MaxSectors;
    case FILE_SYSTEM_FAT32:
        return sectors >= kFat32MinSectors;
    case FILE_SYSTEM_NTFS:
        return sectors >= kNtfsMinSectors;
    default:
        return true;
    }
}

void GetDiskInterfaceType(_Interface_Type type, std::string& text)
{
    static const char* const kNames[] = {"",          "SCSI Disk Device", "ATAPI Bus",         "ATA Bus",
                                         "1394 Disk Device", "SSA Disk Device", "FIBER Disk Device", "USB Device",
                                         "RAID Disk Device"};
    const int index = static_cast<int>(type);
    text = (index >= 1 && index <= 8) ? kNames[index] : "";
}

bool IsBadDisk(IManagerItem* disk)
{
    IPartitionManager* manager = QueryItem<IPartitionManager>(disk);
    LAYOUT_ASSERT(manager != nullptr, "__null != pPartitionManager", "PartitionCalculator");
    return manager->IsBadDisk();
}

bool IsGPT(IManagerItem* disk)
{
    IDiskDeviceType* type = QueryItem<IDiskDeviceType>(disk);
    return type != nullptr && type->GetDiskType() == DISK_TYPE_GPT;
}

bool IsDynamic(IManagerItem* disk)
{
    IDiskDeviceType* type = QueryItem<IDiskDeviceType>(disk);
    return type != nullptr && type->GetDiskType() == DISK_TYPE_DYNAMIC;
}

bool IsOfflineDisk(int, ITasque*)
{
    return false;
}

namespace {
// Calls visit(index, entry) for every item of the item's disk until it answers false.
template <class Visit>
void WalkDiskOf(IManagerItem* item, Visit visit)
{
    LAYOUT_ASSERT(item != nullptr, "__null != pItem", "PartitionCalculator");
    IPartitionManager* disk = QueryItem<IPartitionManager>(item->GetParent());
    LAYOUT_ASSERT(disk != nullptr, "__null != pContainer", "PartitionCalculator");
    IIterator* iterator = disk->CreateIterator();
    LAYOUT_ASSERT(iterator != nullptr, "__null != pIterator", "PartitionCalculator");
    int index = 0;
    // index counts every entry the iterator yields, free space included, so it is the entry's
    // position in the disk's list.
    for (IManagerItem* entry = iterator->Next(); entry != nullptr; entry = iterator->Next(), ++index)
        if (!visit(index, entry))
            break;
    iterator->Release();
}

bool IsPrimaryItem(IManagerItem* item)
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(item);
    return entry != nullptr && entry->IsPrimary();
}

unsigned int PartitionTypeOf(IManagerItem* item)
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(item);
    return entry != nullptr ? entry->GetPartitionType() : 0;
}
}  // namespace

bool IsFirstAndLogicalPartition(IManagerItem* item)
{
    bool result = false;
    IManagerItem* first = nullptr;
    // Example: list [free, logical X, ...] with X the item. Index 0 records the free entry and
    // goes on; at index 1 the first entry's type is 0 and X is not primary, so the answer is true.
    // An item further down stops the walk at index 1 with false.
    WalkDiskOf(item, [&](int index, IManagerItem* entry) {
        if (index == 0)
            first = entry;
        if (entry != item)
            return index < 1;
        if (index == 0)
            result = !IsPrimaryItem(item);
        else if (index == 1)
            result = PartitionTypeOf(first) == 0 && !IsPrimaryItem(item);
        return false;
    });
    return result;
}

void FindPreAndNextItem(IManagerItem** previous, IManagerItem** next, IManagerItem* item)
{
    bool met = false;
    // previous is overwritten by each entry before item, so it ends as the one right before it and
    // is not written for the first item. next is cleared when item is met and then set to the
    // entry after it, so it stays null for the last item.
    WalkDiskOf(item, [&](int, IManagerItem* entry) {
        if (met) {
            *next = entry;
            return false;
        }
        if (entry == item) {
            met = true;
            *next = nullptr;
            return true;
        }
        *previous = entry;
        return true;
    });
}

bool IsFreeNeighbourOf(IManagerItem* neighbour, IManagerItem* item)
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(neighbour);
    return entry != nullptr && item != nullptr && entry->GetPartitionType() == 0 &&
           entry->IsPrimary() == IsPrimaryItem(item);
}
