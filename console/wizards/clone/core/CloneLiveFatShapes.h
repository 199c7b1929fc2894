// The clone source's FAT volumes as their own boot sectors lay them out, read through
// the device manager's items, so that the layout plans each volume's floor from its
// real boot area rather than a guessed one.
#pragma once

#include <cstdint>
#include <map>

#include "CloneDiskRecords.h"
#include "FatVolumeFit.h"

class ITasque;

// By the partition's first sector; a FAT volume whose boot sector cannot be read (or
// is no FAT boot sector of its record's variant) is left out.
std::map<uint64_t, FatVolumeShape> ReadCloneLiveFatShapes(ITasque& command, unsigned char disk,
                                                          const CloneDiskRecords& records);
