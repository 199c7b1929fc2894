/*
 * Loads a FAT16/FAT32 source volume. ReadShape checks the boot sector and fills the shape.
 * LoadFatSourceVolume then reads the first table and the fixed root directory that the shape
 * locates, checks that the table covers every cluster, and counts nonzero entries as in use. A
 * failed device read answers kFailed; figures that do not add up answer kNotFat.
 */
#include "FatSourceVolume.h"

#include "FatVolumeSectors.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kLoadSectorBytes = 512;
constexpr uint32_t kLoadFat16LeastClusters = 4085;
constexpr uint32_t kLoadFat32LeastClusters = 65525;

bool ReadShape(const unsigned char* boot, FatVolumeShape& shape)
{
    if (LoadLE16(boot + 11) != kLoadSectorBytes || boot[510] != 0x55 || boot[511] != 0xAA)
        return false;
    shape.clusterSectors = boot[13];
    shape.reservedSectors = LoadLE16(boot + 14);
    shape.fatCount = boot[16];
    const uint32_t rootEntries = LoadLE16(boot + 17);
    // Rounded up to whole sectors: 512 entries of 32 bytes give 32 sectors, and FAT32's 0 entries
    // give 0, which leaves root empty and skips its read.
    shape.rootDirSectors = (rootEntries * 32 + kLoadSectorBytes - 1) / kLoadSectorBytes;
    const uint32_t fat16Size = LoadLE16(boot + 22);
    shape.fat32 = fat16Size == 0;
    shape.fatSectors = shape.fat32 ? LoadLE32(boot + 36) : fat16Size;
    const uint32_t small = LoadLE16(boot + 19);
    shape.totalSectors = small != 0 ? small : LoadLE32(boot + 32);
    const uint32_t c = shape.clusterSectors;
    // A cluster size of 0, or one that is not a power of two, is refused: for 6, 6 & 5 is 4, not
    // 0.
    if (c == 0 || (c & (c - 1)) != 0 || shape.reservedSectors == 0 || shape.fatCount == 0 || shape.fatSectors == 0)
        return false;
    const uint64_t clusters = shape.Clusters();
    // The cluster count must match the type that the 16-bit table size chose. Under 4085 clusters
    // (FAT12) nothing passes.
    return shape.fat32 ? clusters >= kLoadFat32LeastClusters : clusters >= kLoadFat16LeastClusters && clusters < kLoadFat32LeastClusters;
}
}

uint32_t FatEntry(const std::vector<unsigned char>& fat, uint64_t cluster, bool fat32)
{
    return fat32 ? LoadLE32(&fat[cluster * 4]) & 0x0FFFFFFF : LoadLE16(&fat[cluster * 2]);
}

void SetFatEntry(std::vector<unsigned char>& fat, uint64_t cluster, bool fat32, uint32_t value)
{
    if (fat32)
        StoreLE32(&fat[cluster * 4], value & 0x0FFFFFFF);
    else
        StoreLE16(&fat[cluster * 2], static_cast<uint16_t>(value));
}

FatSourceLoad LoadFatSourceVolume(IDevice& source, FatSourceVolume& volume)
{
    if (!ReadVolumeSectors(source, volume.boot, 0, 1))
        return FatSourceLoad::kFailed;
    FatVolumeShape& shape = volume.shape;
    if (!ReadShape(volume.boot, shape))
        return FatSourceLoad::kNotFat;
    volume.fat.assign(size_t(shape.fatSectors) * kLoadSectorBytes, 0);
    volume.root.assign(size_t(shape.rootDirSectors) * kLoadSectorBytes, 0);
    if (!ReadVolumeSectors(source, volume.fat.data(), shape.reservedSectors, shape.fatSectors) ||
        (!volume.root.empty() &&
         !ReadVolumeSectors(source, volume.root.data(), uint64_t(shape.reservedSectors) + uint64_t(shape.fatCount) * shape.fatSectors,
                       shape.rootDirSectors)))
        return FatSourceLoad::kFailed;
    const uint64_t entryBytes = shape.fat32 ? 4 : 2;
    // Data clusters are numbered from 2, so the table needs Clusters() + 2 entries: 30000 FAT16
    // clusters need 60004 bytes.
    if (volume.fat.size() < (shape.Clusters() + 2) * entryBytes)
        return FatSourceLoad::kNotFat;
    shape.usedClusters = 0;
    // Any nonzero entry counts as in use, whatever its value.
    for (uint64_t c = 2; c < shape.Clusters() + 2; ++c)
        shape.usedClusters += FatEntry(volume.fat, c, shape.fat32) != 0 ? 1 : 0;
    return FatSourceLoad::kLoaded;
}
