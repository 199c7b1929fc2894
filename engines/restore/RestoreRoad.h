// Which road a restore of an image volume onto a partition takes, from the volume's
// record, the target's and the sector-by-sector switch alone: decided once, so that
// the check made when the item is queued and the run take the same road.
#pragma once

#include <cstdint>

#include "KSRestoreRecords.h"
#include "KSVolume.h"

enum class RestoreRoad {
    kBadVolume,         // no file system the engine restores, or sectors it cannot handle
    kSectorCopyTooLong, // every sector asked for, and the target is shorter than the volume
    kSectorWalk,        // the volume's sectors as they stand, onto its size or a larger one (kept at its size)
    kGrowNtfs,          // the sectors as they stand, then the NTFS volume grown to the partition
    kGrowFat,           // the sectors with larger FATs, keeping the cluster size and FAT type
    kCopyNtfs,          // copied by file system onto another size
    kCopyFat,           // copied by file system with a new layout
    kNoSmallerRoad,     // a file system that restores only onto its size or larger
};

RestoreRoad ChooseRestoreRoad(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);

// The target holds the volume at its own size: an NTFS volume may end one sector
// before its partition, which holds the copy of its boot sector.
bool RestoresAtSameSize(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target);
