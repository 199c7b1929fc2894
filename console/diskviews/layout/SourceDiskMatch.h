// Whether a live disk is the one an image's volumes were backed up from: it still
// holds each of them where it was, at the same first sector with the same type id.
#pragma once

#include <cstdint>
#include <vector>

#include "KSVolume.h"

// A used partition of a live disk: its first sector and its table type id.
struct LivePartitionPlace {
    uint64_t start = 0;
    unsigned type = 0;
};

// True when every volume lies on the disk among partitions; false for no volumes.
bool VolumesLieOnDisk(const std::vector<const _KS_VOLUME*>& volumes, const std::vector<LivePartitionPlace>& partitions);
