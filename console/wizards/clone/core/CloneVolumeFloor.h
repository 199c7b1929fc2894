// The fewest sectors a volume copied by file system can be given on the destination,
// asked of the same answers the restore engine checks a clone item by when it is
// queued. A FAT volume gets the fewest its copier lays it onto (FatVolumeFit over the
// volume's own boot area where its boot sector was read: clusters split where too few
// of its own size would be left, its data packed at the front), never below its
// variant's smallest size or its used sectors. An NTFS volume gets the fewest its
// resizer shrinks it onto (NtfsVolumeFit) and never less than the smallest NTFS
// partition. Partitions copied sector by sector need their full size and are not
// counted here (0).
#pragma once

#include <cstdint>

#include "CloneDiskRecords.h"
#include "FatVolumeFit.h"

// The live FAT volume's shape from its boot sector (512 bytes) and the partition's
// record (its variant, sectors and used sectors); false where the sector is no FAT
// boot sector of the record's variant within the partition.
bool FatShapeFromBootSector(const unsigned char boot[512], const _KS_PARTITION_INFO& partition,
                            FatVolumeShape& shape);

// liveFatShape: the FAT volume's own shape (FatShapeFromBootSector); null where its
// boot sector was not read, and the boot area is then taken as formatters lay it out.
uint64_t CloneVolumeFloor(const _KS_PARTITION_INFO& partition, const FatVolumeShape* liveFatShape = nullptr);
