// The rows of an image version: one row per disk number its volume records carry, in
// ascending order, each block a volume of that disk in the records' order, shared out
// over the sum of that disk's volumes.
#pragma once

#include <cstddef>

#include "KSVolume.h"
#include "MapBlock.h"
#include "SourceDiskMatch.h"

std::vector<int> ImageRowDisks(const _KS_VOLUME* records, int count);
// The sectors an image disk's row shares out: the sum of its volumes' sizes.
unsigned long long ImageRowSectors(const _KS_VOLUME* records, int count, int disk);

// A live disk as the header size needs it: its size and its used partitions.
struct LiveDiskShape {
    unsigned long long totalSectors = 0;
    std::vector<LivePartitionPlace> partitions;
};
// The size an image disk's header shows. The image does not record its disk's size:
// when the live disk of the same number still holds every volume of it where it was,
// that is the disk and its size is shown; otherwise the end of the disk's last volume,
// the least its disk had.
unsigned long long ImageDiskHeaderSectors(const _KS_VOLUME* records, int count, int disk,
                                          const std::vector<LiveDiskShape>& liveDisks);
// The console's partition record of a volume record.
__PARTITION_INFO_CMD ImageVolumeRecord(const _KS_VOLUME& volume);
MapRow PlanImageRow(const _KS_VOLUME* records, int count, int disk, int width);

// A UTF-16 volume label as the record's name text: UTF-8, cut at 127 bytes between
// whole characters and terminated; unpaired surrogates become U+FFFD.
void ImageLabelToName(const char16_t* label, size_t units, char* name, size_t nameSize);
