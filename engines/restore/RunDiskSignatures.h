// The disk signature each target disk of a run carries when the run ends, decided
// before the first fix-up: the restored systems' "MountedDevices" values and BCD
// stores name their disk by it, and the boot record a whole-disk item writes last
// must say the same.
#pragma once

class CRestore;

// For each disk whose boot record the run writes (a whole-disk item): the signature
// of the image disk's stored boot record, or in disk mode a new one. Other disks keep
// their own, which the fix-ups read from the disk.
void DecideRunDiskSignatures(CRestore& engine);
