// A FAT volume laid out anew straight onto the target partition, where the copier's plan asks for
// another FAT type (FAT16 onto a FAT32 partition, or onto more than FAT16 holds) or for
// clusters larger than the volume's own (more than its type holds of them): every
// directory and file is copied into new clusters, one after another from the data
// area's start, with its entries (names, long names, attributes, times) as they were
// and their first clusters renumbered. The boot sector keeps the volume's fields where
// the type stays; a FAT16 volume that becomes FAT32 gets a FAT32 boot sector of the same
// serial number, media byte and geometry, an information sector and their copies, and
// its fixed root directory becomes the root's cluster chain.
#pragma once

#include "FatVolumeFit.h"

class IDevice;
class IScratchWatch;
struct FatSourceVolume;

class CFatRebuild {
public:
    enum Outcome { kBuilt, kRefused, kFailed, kCancelled };
    // from holds volume (as LoadFatSourceVolume read it); to is the target, with room
    // for layout.volumeSectors, whose sectors the new volume does not use keep what
    // they held. watch (may be null) is told the clusters copied and can stop the copy.
    // Refused where the files do not fit after all (which the plan's count rules out)
    // or a directory tree is too deep to be a volume's.
    static Outcome Build(IDevice& from, const FatSourceVolume& volume, IDevice& to, const FatVolumeLayout& layout,
                         IScratchWatch* watch = nullptr);
};
