// The temporary space the FAT copier takes to lay a volume onto a partition of
// another size: it stages the volume's used sectors in a sparse file of the temporary
// folder and resizes that copy before the partition is written. The restore engine
// refuses an item at queue time, and the console names the folder and the space, from
// the same figures.
#pragma once

#include <cstdint>
#include <string>

#include "FatVolumeFit.h"

// Bytes the copier's temporary files take at most for the volume laid onto
// partitionSectors: the used sectors; the clusters the resize moves (those that may
// lie beyond a smaller volume's end) and the tables of the new size; a volume laid out
// anew is written into a second file beside the first, holding its data again.
uint64_t FatStagingBytes(const FatVolumeShape& volume, uint64_t partitionSectors, bool fat32Asked);

// The folder the copier stages in: $TMPDIR when set, else /tmp.
std::string FatStagingFolder();

// Free bytes of the folder's file system for an unprivileged writer; 0 when it
// cannot be read.
uint64_t FreeBytesOfFolder(const std::string& folder);
