// The fewest sectors a volume copied by file system can be given on the destination.
// A FAT volume gets the fewest its copier lays it onto (FatVolumeFit: clusters split
// where too few of its own size would be left, its data packed at the front), never
// below its variant's smallest size or its used sectors. An NTFS volume needs its used
// sectors and its smallest size. Partitions copied sector by sector need their full size and are
// not counted here (0).
#pragma once

#include <cstdint>

#include "CloneDiskRecords.h"

uint64_t CloneVolumeFloor(const _KS_PARTITION_INFO& partition);
