// The fewest sectors an NTFS volume can be shrunk onto. The NTFS copier shrinks with
// ntfsresize, and the restore engine, the partition edit page and the clone plan ask
// this one answer before they accept or offer a size, so that none of them offers a
// size the copier then refuses.
#pragma once

#include <cstdint>

struct _KS_VOLUME;

// usedSectors: the sectors of the clusters in use; sectorsPerCluster: the volume's
// cluster (0 counts as 1). ntfsresize keeps whole clusters and a sector beyond them
// for the boot sector's copy, and names the clusters in use and one more as the
// smallest size it resizes a volume to: that size.
uint64_t SmallestNtfsVolumeSectors(uint64_t usedSectors, uint32_t sectorsPerCluster);

// The same for an NTFS volume record (a volume read by file system).
uint64_t SmallestNtfsVolumeSectors(const _KS_VOLUME& volume);
