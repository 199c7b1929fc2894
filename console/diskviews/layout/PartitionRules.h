// Rules every disk view and wizard page shares: supported partition type ids, display
// names, the size windows of the FAT variants and NTFS, FAT cluster-size windows, the
// disk kind tests and neighbour lookups in a disk's partition list. Sizes in sectors.
#pragma once

#include <string>

#include "vessmar/FileSystemType.h"
#include "vessmar/IDiskEntry.h"

class IManagerItem;
class ITasque;

// Sector bounds of the FAT variants and NTFS.
constexpr unsigned long long kFat12MinSectors = 5040;
constexpr unsigned long long kFat12MaxSectors = 32256;
constexpr unsigned long long kFat16MinSectors = 33264;
constexpr unsigned long long kFat16MaxSectors = 8386928;
constexpr unsigned long long kFat32MinSectors = 68544;
constexpr unsigned long long kNtfsMinSectors = 16065;

// Cluster-count windows of the FAT variants.
struct FatClusterWindow {
    unsigned long long smallest;
    unsigned long long largest;
};
FatClusterWindow FatClusterCountWindow(enumFILE_SYSTEM_TYPE fs);

bool IsSurportPartitionType(int type);
// The FAT32 table type ids: 0x0B, 0x0C (LBA) and their hidden forms 0x1B, 0x1C.
bool IsFat32TypeId(unsigned type);
// The type id a partition made for a restored or cloned volume takes from its source:
// the source's own where it still names the planned file system (a FAT32 volume keeps
// 0x0C as well as 0x0B, which the boot code of its system may look for) or where the
// device manager cannot choose one (kinds 7 to 10); 0 where the device manager's id
// for the planned file system serves.
unsigned SourceTypeIdToKeep(unsigned plannedKind, unsigned sourceType);
// The type id of a partition of sectors made for a restored volume of the planned
// kind, where the device manager made it madeType: the source's where
// SourceTypeIdToKeep keeps it; FAT12 0x01; FAT16 the LBA form 0x0E where the source
// or the device manager chose it, else 0x04 below 65,536 sectors (a size its boot
// sector counts in 16 bits) and 0x06 above; otherwise the device manager's.
unsigned RestoredPartitionTypeId(unsigned plannedKind, unsigned sourceType, unsigned madeType,
                                 unsigned long long sectors);
std::string GetFileSystem(enumFILE_SYSTEM_TYPE fs, int partitionType);
enumFILE_SYSTEM_TYPE GetFileSysTypeFromVoltype(unsigned short volumeType);
long GetMatchingClusterSize(long wanted);
long GetMatchingMaxClusterSize(long allowed);
void GetFatMinAndMaxClusterSize(long long sectors, enumFILE_SYSTEM_TYPE fs, unsigned long& minCluster,
                                unsigned long& maxCluster);
void GetFatMinAndMaxClusterSize(IManagerItem* item, enumFILE_SYSTEM_TYPE fs, unsigned long& minCluster,
                                unsigned long& maxCluster);
enumFILE_SYSTEM_TYPE GetFitFileSystem(enumFILE_SYSTEM_TYPE fs, unsigned long long sectors, bool growing);
bool IfNewPartitionSizeSurrportFileSystem(unsigned long long sectors, enumFILE_SYSTEM_TYPE& fs);
void GetDiskInterfaceType(_Interface_Type type, std::string& text);
bool IsBadDisk(IManagerItem* disk);
bool IsGPT(IManagerItem* disk);
bool IsDynamic(IManagerItem* disk);
bool IsOfflineDisk(int disk, ITasque* command);
bool IsFirstAndLogicalPartition(IManagerItem* item);
// Neighbours of item in its disk's list. Outputs are written only when found.
void FindPreAndNextItem(IManagerItem** previous, IManagerItem** next, IManagerItem* item);
// Whether neighbour is free space that item can grow into: free space on the same side
// of the extended partition's border. The device manager lists the free space inside
// the extended partition (logical) apart from the free space outside it (primary),
// also where the two touch; a partition made in the one never reaches into the other.
bool IsFreeNeighbourOf(IManagerItem* neighbour, IManagerItem* item);
// The text cut to a pixel width at 12 pixels a character, ending in "..." when cut.
std::string GetStringToScreen(const std::string& text, int width);
