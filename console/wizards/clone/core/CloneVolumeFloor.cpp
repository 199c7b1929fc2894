#include "CloneVolumeFloor.h"

#include <algorithm>

#include "FatMetadataSize.h"
#include "FatVolumeFit.h"
#include "PartitionRules.h"
#include "vessmar/FileSystemType.h"

namespace {

constexpr uint32_t kFat16Reserved = 1;
constexpr uint32_t kFatTables = 2;

// The live volume's boot area is not in the record: its reserved sectors, root
// directory and two tables are taken as formatters lay them out, the tables as small
// as its clusters allow, so that its data (the used sectors beyond them) is never
// counted short. Where a formatter reserved more, the data counted grows by as much
// as the new system area is counted short.
FatVolumeShape LiveFatShape(const _KS_PARTITION_INFO& p)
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
    const uint64_t used = p.UsedSectors;
    if (v.clusterSectors != 0 && used > v.DataStart())
        v.usedClusters = (used - v.DataStart() + v.clusterSectors - 1) / v.clusterSectors;
    return v;
}

// The fewest sectors the FAT copier lays the volume onto, never below its variant's
// smallest size nor its used sectors; a volume already below them keeps its size.
// Where the record's figures make no volume of its variant (an unknown cluster size),
// the plan knows nothing of it and the variant and the used sectors alone count.
uint64_t FatFloor(const _KS_PARTITION_INFO& p)
{
    const uint64_t variantSmallest = p.FileSystemType == FILE_SYSTEM_FAT32 ? kFat32MinSectors : kFat16MinSectors;
    const uint64_t used = p.UsedSectors;
    const FatVolumeShape shape = LiveFatShape(p);
    const bool known = PlanFatVolumeLayout(shape, shape.totalSectors).fits;
    const uint64_t floor = std::max({variantSmallest, used, known ? SmallestFatVolumeSectors(shape) : 0});
    const uint64_t size = p.SectorCount;
    return size != 0 && floor > size ? size : floor;
}

} // namespace

uint64_t CloneVolumeFloor(const _KS_PARTITION_INFO& p)
{
    switch (p.FileSystemType) {
    case FILE_SYSTEM_FAT16:
    case FILE_SYSTEM_FAT32:
        return FatFloor(p);
    case FILE_SYSTEM_NTFS: {
        const uint64_t used = p.UsedSectors;
        return std::max<uint64_t>(used, kNtfsMinSectors);
    }
    default:
        return 0;
    }
}
