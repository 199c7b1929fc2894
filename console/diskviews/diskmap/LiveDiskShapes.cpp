/*
 * Reads each disk the command object enumerates, in order, into its size and the partitions whose
 * type is not 0. Index d therefore stands for disk d. If the count cannot be read, the result
 * holds no disks.
 */
#include "LiveDiskShapes.h"

#include "ITasque.h"

std::vector<LiveDiskShape> ReadLiveDiskShapes(ITasque* command)
{
    std::vector<LiveDiskShape> disks;
    unsigned long long count = 0;
    if (command == nullptr || command->EnumGetDiskCount(&count) != 0)
        return disks;
    for (unsigned long long d = 0; d < count; ++d) {
        LiveDiskShape shape;
        _KS_DISK_INFO disk{};
        if (command->EnumGetDiskInfo(d, &disk) == 0) {
            shape.totalSectors = disk.TotalSectors;
            unsigned long long partitions = 0;
            if (command->EnumGetPartitionCount(d, &partitions) == 0)
                for (unsigned long long p = 0; p < partitions; ++p) {
                    _KS_PARTITION_INFO record{};
                    if (command->EnumGetPartitionInfo(d, p, &record) == 0 && record.PartitionType != 0)
                        shape.partitions.push_back({record.StartSector, record.PartitionType});
                }
        }
        // Pushed even when its record failed, so later indexes keep their disk numbers.
        disks.push_back(shape);
    }
    return disks;
}
