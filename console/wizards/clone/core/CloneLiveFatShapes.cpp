/*
 * Maps each FAT16 or FAT32 partition in the source records, keyed by its first sector, to the
 * shape its own boot sector gives. A partition is dropped if the device manager finds no item for
 * it, the item has no boot-info interface, or FatShapeFromBootSector rejects the sector read.
 */
#include "CloneLiveFatShapes.h"

#include "CloneVolumeFloor.h"
#include "ITasque.h"
#include "ItemQuery.h"
#include "vessmar/FileSystemType.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionBootInfo.h"

std::map<uint64_t, FatVolumeShape> ReadCloneLiveFatShapes(ITasque& command, unsigned char disk,
                                                          const CloneDiskRecords& records)
{
    std::map<uint64_t, FatVolumeShape> shapes;
    for (const _KS_PARTITION_INFO& p : records.partitions) {
        // A record of partition type 0 is skipped whatever file system it names.
        if (p.PartitionType == 0 || (p.FileSystemType != FILE_SYSTEM_FAT16 && p.FileSystemType != FILE_SYSTEM_FAT32))
            continue;
        IManagerItem* item = nullptr;
        if (command.FindPartition(disk, p.StartSector, p.SectorCount, &item) != 0 || item == nullptr)
            continue;
        auto* boot = QueryItem<IPartitionBootInfo>(item);
        unsigned char sector[512] = {};
        FatVolumeShape shape;
        if (boot != nullptr && boot->ReadBootSector(sector, 1) == 1 && FatShapeFromBootSector(sector, p, shape))
            shapes.emplace(uint64_t(p.StartSector), shape);
    }
    return shapes;
}
