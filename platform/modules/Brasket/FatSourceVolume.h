// A FAT16/FAT32 source volume as the FAT copier's layouts read it: the boot sector,
// the figures the copier's plan takes, the first table and the fixed root directory.
// FAT12, sectors of another size and anything that does not add up is no volume here.
#pragma once

#include <cstdint>
#include <vector>

#include "FatVolumeFit.h"

class IDevice;

struct FatSourceVolume {
    unsigned char boot[512] = {};
    FatVolumeShape shape;            // with the clusters in use counted from the table
    std::vector<unsigned char> fat;  // the first table, whole
    std::vector<unsigned char> root; // the fixed root directory; empty on FAT32
};

enum class FatSourceLoad { kLoaded, kNotFat, kFailed };

FatSourceLoad LoadFatSourceVolume(IDevice& source, FatSourceVolume& volume);

// A table's entry: 16 bits, or the low 28 of 32.
uint32_t FatEntry(const std::vector<unsigned char>& fat, uint64_t cluster, bool fat32);
void SetFatEntry(std::vector<unsigned char>& fat, uint64_t cluster, bool fat32, uint32_t value);
