// Whether the FAT copier can lay a FAT16/FAT32 volume onto a partition of a given
// length, answered before anything is copied: from the volume's boot sector and its
// used-cluster bitmap (bit c of byte c/8 for the data area's cluster c, the first
// being cluster 0).
#pragma once

#include <cstdint>

// The copier asks libparted first and relays the volume out with its own cluster size
// (split where needed) where libparted refuses. libparted's answer is known without a
// try only where it always refuses (FAT32 clusters under 4 KiB, FAT16 clusters of one
// sector, a shrink leaving too few of the volume's own clusters for its FAT type): a
// length is refused only when both refuse it. A boot sector that is not FAT16/FAT32 is
// left to the copy itself (true).
bool FatCopierCanLay(const unsigned char bootSector[512], const uint8_t* bitmap, uint64_t bitmapBytes,
                     uint64_t newSectors);
