// The disk signature each target disk of a run carries when the run ends, decided
// before the first fix-up: the restored systems' "MountedDevices" values and BCD
// stores name their disk by it, and the boot record a whole-disk item or a clone's
// boot-track item writes last must say the same.
#pragma once

#include <cstdint>
#include <vector>

class CRestore;

// For each disk whose boot record the run writes: a whole-disk item's disk gets the
// signature in the image disk's stored first sector, or in disk mode a new one; a
// clone's boot-track item keeps the target's own. Either way a signature that another
// disk the engine sees carries (the image's source disk still attached, a stale copy
// of the source) is replaced by a new one no disk carries. Other disks keep their
// own, which the fix-ups read from the disk.
void DecideRunDiskSignatures(CRestore& engine);

// A new signature: not zero and none of taken, the moment's as disk mode gives it
// where that is free.
uint32_t UnusedDiskSignature(uint32_t moment, const std::vector<uint32_t>& taken);
