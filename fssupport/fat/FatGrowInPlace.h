// Whether a FAT volume grows onto a larger partition in place: its clusters, their
// numbers and its FAT type kept, only its tables made larger for the clusters the
// partition adds. The restore engine takes that road without the FAT copier (a volume
// a few sectors short of its partition, or one whose own clusters still suit the
// partition), and the console's pages say beforehand which volumes a restore leaves
// at their size instead.
#pragma once

#include <cstdint>

struct _KS_VOLUME;

// FAT12's largest partition: more sectors take FAT16.
constexpr uint64_t kFat12LargestPartition = 32256;

// Sectors per table of a FAT12, FAT16 or FAT32 volume grown to sectors with its own
// clusters.
uint32_t FatSizeFor(const _KS_VOLUME& volume, uint64_t sectors);

// Whether v grows in place onto a partition of sectors, more than its own: its record
// holds the volume's own figures (its file system's reader wrote it), and with its own
// cluster size and tables of FatSizeFor the partition holds a cluster count of the
// volume's type, within the type's largest partition. FAT16 and FAT32 volumes must also
// be ones the FAT copier's plan keeps as they are (fat32Asked: the target is a FAT32
// partition, which a FAT16 volume is laid out anew for where FAT32 holds it).
bool FatGrowsInPlace(const _KS_VOLUME& v, uint64_t sectors, bool fat32Asked);

// Whether a restore of v onto a partition of sectors leaves the volume at its own size
// inside a larger partition, the rest of it unused: every sector copied as it stands,
// or a file system that neither grows in place nor is laid out anew (a FAT12 volume
// stored without its figures or whose clusters FAT12 cannot hold on the partition, one
// not recognised).
bool RestoreKeepsVolumeSize(const _KS_VOLUME& v, uint64_t sectors, bool sectorBySector);
