// The FAT arithmetic of a restore onto a larger partition: the cluster size a
// partition of that size calls for, the new FAT size, and the boot-sector patch that
// keeps every field of the boot area consistent with the new size.
#pragma once

#include <cstdint>

#include "FatGrowInPlace.h"
#include "KSRestoreRecords.h"
#include "KSVolume.h"

// Sectors per cluster that a FAT16 or FAT32 volume of that many sectors gets; 1
// for a count in no row.
uint32_t FatClusterSizeFor(uint8_t fileSystem, uint64_t sectors);

// Whether the restore of source onto target (option: the sector-by-sector switch) goes
// through the FAT copier: a FAT16 or FAT32 volume read by file system, onto a partition
// of another size, unless the partition is larger and the volume grows in place there
// (only its tables grow): its own clusters and type still suit the partition, or the
// partition's size calls for its own cluster size, and no FAT32 layout is asked of a
// FAT16 volume.
bool FatRestoreUsesCopier(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);

// Whether the target partition is a FAT32 one, onto which a FAT16 volume goes as
// FAT32, laid out anew by the FAT copier.
bool FatTargetAsksFat32(const _KS_RESTORE_TARGET& target);

// Whether the restore can lay the volume onto the target: the FAT copier's plan
// decides where the copier does the work; every other road takes it.
bool FatRestoreFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);

// Patches the boot sector of a volume grown to sectors with a FAT of fatSize
// sectors: FAT32 total and FAT size; FAT16 FAT size and the total in the field that
// fits, the other field zeroed.
void PatchFatBootSector(unsigned char bootSector[512], uint8_t fileSystem, uint64_t sectors, uint32_t fatSize);
