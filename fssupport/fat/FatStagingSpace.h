// The temporary space the FAT copier takes to lay a volume onto a partition. The
// restore engine asks the copier before it queues an item and refuses one whose
// temporary folder is too small, and the console names the folder and the space, from
// the same figures.
#pragma once

#include <cstdint>
#include <string>

#include "FatVolumeFit.h"

// Bytes the copier's temporary files take at most for the volume laid onto
// partitionSectors: none. It reads the source volume where it lies and writes the new
// layout straight into the partition; what it holds meanwhile (the tables, one
// directory, a megabyte of clusters) is memory that does not grow with the data.
uint64_t FatStagingBytes(const FatVolumeShape& volume, uint64_t partitionSectors, bool fat32Asked);

// The folder the copier stages in: $TMPDIR when set, else /tmp.
std::string FatStagingFolder();

// Free bytes of the folder's file system for an unprivileged writer; 0 when it
// cannot be read.
uint64_t FreeBytesOfFolder(const std::string& folder);
