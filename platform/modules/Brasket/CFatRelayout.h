// A FAT16/FAT32 volume laid onto the target partition, read where it lies on the source
// and written straight into the partition: only its tables and one directory at a time
// are held in memory, nothing of it is staged. At its own length it is copied as it
// stands. On a new length it keeps its own cluster size where its FAT type holds that
// many clusters: the tables grow or shrink to the new cluster count and the clusters in
// use move with the data area, so cluster numbers, chains and directories stay as they
// are. Where a shrink leaves too few clusters of the volume's size for its FAT type,
// the clusters are split into halves (or smaller, as needed): each piece keeps the
// bytes' place in the data area, the chains run through the pieces and directory
// entries name the first piece. Clusters in use past the new length are packed at the
// front of the data area in their order, with their chains and directory entries
// renumbered alike. A length larger than the volume's type holds at its own cluster
// size, or a FAT16 volume that must become FAT32, gets the volume laid out anew
// (CFatRebuild). The plan is FatVolumeFit's, the one the restore engine and the console
// ask before they offer a size.
#pragma once

#include <cstdint>

#include "FatVolumeFit.h"

class IDevice;
class IScratchWatch;

class CFatRelayout {
public:
    enum Outcome { kResized, kRefused, kNotFat, kFailed, kCancelled };
    // from holds the volume from its sector 0; to is the target of newSectors (fat32Asked:
    // a FAT32 partition), whose sectors the new volume does not use keep what they held.
    // watch (may be null) is told the clusters copied and can stop the copy. Refused,
    // with nothing written, where FatVolumeFit's plan does not fit: no cluster size keeps
    // the volume's FAT type on the new length, or the clusters in use do not fit in it.
    static Outcome Lay(IDevice& from, IDevice& to, uint64_t newSectors, bool fat32Asked = false,
                       IScratchWatch* watch = nullptr);
};
