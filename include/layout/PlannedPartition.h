// The partition that the device manager makes for a planned slot (AddPartitionParam):
// a primary partition begins at its slot's first sector, unless the slot begins at
// sector 0, whose track it leaves to the master boot record; a logical partition
// begins one track after its extended boot record. Its first sector and size are what
// the restore engine gets, so the pages that show a planned partition say these.
#pragma once

#include <cstdint>

#include "vessmar/AddPartitionParam.h"

inline uint64_t PlannedPartitionFirst(const AddPartitionParam& p, uint64_t sectorsPerTrack)
{
    return (p.FirstSector == 0 || p.Primary == 0) ? p.FirstSector + sectorsPerTrack : p.FirstSector;
}

inline uint64_t PlannedPartitionSectors(const AddPartitionParam& p, uint64_t sectorsPerTrack)
{
    const uint64_t first = PlannedPartitionFirst(p, sectorsPerTrack);
    return p.LastSector >= first ? p.LastSector - first + 1 : 0;
}
