#include "CloneVolumeFloor.h"

#include <algorithm>

#include "FatMetadataSize.h"
#include "FatVolumeFit.h"
#include "NtfsVolumeFit.h"
#include "PartitionRules.h"
#include "vessmar/FileSystemType.h"

namespace {

// The record counts the system area among the used sectors.
void CountUsedClusters(FatVolumeShape& shape, uint64_t usedSectors)
{
    shape.usedClusters = 0;
    if (shape.clusterSectors != 0 && usedSectors > shape.DataStart())
        shape.usedClusters = (usedSectors - shape.DataStart() + shape.clusterSectors - 1) / shape.clusterSectors;
}

constexpr uint32_t kFat16Reserved = 1;
constexpr uint32_t kFatTables = 2;

// Where the live volume's boot sector could not be read, its boot area is taken as
// formatters lay it out, the tables as small as its clusters allow, so that its data
// (the used sectors beyond them) is never counted short.
FatVolumeShape GuessedFatShape(const _KS_PARTITION_INFO& p)
{
    FatVolumeShape v;
    const uint32_t variant = p.FileSystemType; // 1 FAT16, 2 FAT32, as the FAT arithmetic numbers them
    v.fat32 = p.FileSystemType == FILE_SYSTEM_FAT32;
    v.totalSectors = p.SectorCount;
    v.clusterSectors = p.SectorsPerCluster;
    v.reservedSectors = v.fat32 ? static_cast<uint32_t>(kFat32ReservedSectors) : kFat16Reserved;
    v.fatCount = kFatTables;
    v.rootDirSectors = static_cast<uint32_t>(FixedRootSectors(variant));
    v.fatSectors =
        static_cast<uint32_t>(SmallestTableSectors(variant, v.totalSectors, v.reservedSectors, v.clusterSectors));
    CountUsedClusters(v, p.UsedSectors);
    return v;
}

// The fewest sectors the FAT copier lays the volume onto, never below its variant's
// smallest size nor its used sectors; a volume already below them keeps its size.
// Where the record's figures make no volume of its variant (an unknown cluster size),
// the plan knows nothing of it and the variant and the used sectors alone count.
uint64_t FatFloor(const _KS_PARTITION_INFO& p, const FatVolumeShape* live)
{
    const uint64_t variantSmallest = p.FileSystemType == FILE_SYSTEM_FAT32 ? kFat32MinSectors : kFat16MinSectors;
    const uint64_t used = p.UsedSectors;
    const FatVolumeShape shape = live != nullptr ? *live : GuessedFatShape(p);
    const bool known = PlanFatVolumeLayout(shape, shape.totalSectors).fits;
    const uint64_t floor = std::max({variantSmallest, used, known ? SmallestFatVolumeSectors(shape) : 0});
    const uint64_t size = p.SectorCount;
    return size != 0 && floor > size ? size : floor;
}

} // namespace

bool FatShapeFromBootSector(const unsigned char boot[512], const _KS_PARTITION_INFO& p, FatVolumeShape& shape)
{
    const auto u16 = [boot](size_t at) { return static_cast<uint32_t>(boot[at] | boot[at + 1] << 8); };
    const auto u32 = [boot, u16](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const bool fat32 = p.FileSystemType == FILE_SYSTEM_FAT32;
    const uint32_t rootEntries = u16(17);
    const uint32_t fatSectors = fat32 ? u32(36) : u16(22);
    const uint64_t total = u16(19) != 0 ? u16(19) : u32(32);
    // Only a FAT boot sector of the record's variant over the partition's sectors.
    if (boot[510] != 0x55 || boot[511] != 0xAA || u16(11) != 512 || boot[13] == 0 || u16(14) == 0 ||
        boot[16] == 0 || fatSectors == 0 || (fat32 != (rootEntries == 0)) || total == 0 || total > p.SectorCount)
        return false;
    shape = FatVolumeShape();
    shape.fat32 = fat32;
    shape.totalSectors = total;
    shape.clusterSectors = boot[13];
    shape.reservedSectors = u16(14);
    shape.fatCount = boot[16];
    shape.rootDirSectors = (rootEntries * 32 + 511) / 512;
    shape.fatSectors = fatSectors;
    CountUsedClusters(shape, p.UsedSectors);
    return true;
}

uint64_t CloneVolumeFloor(const _KS_PARTITION_INFO& p, const FatVolumeShape* liveFatShape)
{
    switch (p.FileSystemType) {
    case FILE_SYSTEM_FAT16:
    case FILE_SYSTEM_FAT32:
        return FatFloor(p, liveFatShape);
    case FILE_SYSTEM_NTFS: {
        // The fewest sectors the copier's resizer shrinks the volume onto; a volume
        // already smaller keeps its size.
        const uint64_t smallest = SmallestNtfsVolumeSectors(p.UsedSectors, p.SectorsPerCluster);
        const uint64_t floor = std::max<uint64_t>(smallest, kNtfsMinSectors);
        return p.SectorCount != 0 && smallest > p.SectorCount ? p.SectorCount : floor;
    }
    default:
        return 0;
    }
}
