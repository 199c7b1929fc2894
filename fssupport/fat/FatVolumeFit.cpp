#include "FatVolumeFit.h"

#include <algorithm>

#include "KSVolume.h"

namespace {
constexpr uint64_t kSector = 512;
constexpr uint64_t kFat16LeastClusters = 4085;
constexpr uint64_t kFat16MostClusters = 65524;
constexpr uint64_t kFat32LeastClusters = 65525;
constexpr uint64_t kFat32MostClusters = 0x0FFFFFF5;
constexpr uint64_t kLargestVolume = 0xFFFFFFFF; // the boot sector counts sectors in 32 bits
// Readers that count a volume's clusters a little differently must still see its type:
// the smallest size offered keeps this many clusters above the type's least count.
constexpr uint64_t kTypeLineMargin = 16;

uint64_t EntryBytes(bool fat32) { return fat32 ? 4 : 2; }
uint64_t LeastClusters(bool fat32) { return fat32 ? kFat32LeastClusters : kFat16LeastClusters; }
uint64_t MostClusters(bool fat32) { return fat32 ? kFat32MostClusters : kFat16MostClusters; }
bool TypeHolds(bool fat32, uint64_t clusters) { return clusters >= LeastClusters(fat32) && clusters <= MostClusters(fat32); }

uint64_t SystemSectors(const FatVolumeShape& v, uint64_t fatSectors)
{
    return uint64_t(v.reservedSectors) + uint64_t(v.fatCount) * fatSectors + v.rootDirSectors;
}

// The smallest tables holding an entry for every cluster of sectors sectors with
// clusters of clusterSectors, and the clusters that leaves; false where the system
// area leaves no room or the count is not the volume's type.
bool ShapeOn(const FatVolumeShape& v, uint64_t sectors, uint32_t clusterSectors, FatVolumeLayout& layout)
{
    uint64_t fatSectors = 1;
    uint64_t clusters = 0;
    for (int round = 0; round < 64; ++round) {
        const uint64_t system = SystemSectors(v, fatSectors);
        clusters = sectors > system ? (sectors - system) / clusterSectors : 0;
        const uint64_t need = ((clusters + 2) * EntryBytes(v.fat32) + kSector - 1) / kSector;
        if (need <= fatSectors)
            break;
        fatSectors = need;
    }
    if (SystemSectors(v, fatSectors) >= sectors || !TypeHolds(v.fat32, clusters))
        return false;
    layout.volumeSectors = sectors;
    layout.clusterSectors = clusterSectors;
    layout.fatSectors = static_cast<uint32_t>(fatSectors);
    return true;
}

bool ShapeAddsUp(const FatVolumeShape& v)
{
    const uint32_t c = v.clusterSectors;
    if (c == 0 || (c & (c - 1)) != 0 || c > 128 || v.reservedSectors == 0 || v.fatCount == 0 || v.fatSectors == 0 ||
        v.totalSectors > kLargestVolume || (v.fat32 && v.rootDirSectors != 0))
        return false;
    const uint64_t clusters = v.Clusters();
    return TypeHolds(v.fat32, clusters) && uint64_t(v.fatSectors) * kSector >= (clusters + 2) * EntryBytes(v.fat32) &&
           v.usedClusters <= clusters;
}

// A larger partition than the volume's type allows at its own cluster size: the volume
// grows as far as the type's most clusters, or keeps its size.
FatVolumeLayout LargestWithOwnClusters(const FatVolumeShape& v, uint64_t partitionSectors)
{
    const uint64_t most = MostClusters(v.fat32);
    const uint64_t tables = ((most + 2) * EntryBytes(v.fat32) + kSector - 1) / kSector;
    uint64_t sectors = std::min(partitionSectors, SystemSectors(v, tables) + most * v.clusterSectors);
    FatVolumeLayout layout;
    for (; sectors > v.totalSectors; sectors -= v.clusterSectors)
        if (ShapeOn(v, sectors, v.clusterSectors, layout)) {
            layout.fits = true;
            return layout;
        }
    layout = {true, v.totalSectors, v.clusterSectors, v.fatSectors};
    return layout;
}
} // namespace

uint64_t FatVolumeShape::DataStart() const
{
    return SystemSectors(*this, fatSectors);
}

uint64_t FatVolumeShape::Clusters() const
{
    return clusterSectors != 0 && totalSectors > DataStart() ? (totalSectors - DataStart()) / clusterSectors : 0;
}

FatVolumeShape FatVolumeShapeOf(const _KS_VOLUME& v)
{
    FatVolumeShape shape;
    if (v.FileSystem != KS_FS_FAT16 && v.FileSystem != KS_FS_FAT32)
        return shape;
    shape.fat32 = v.FileSystem == KS_FS_FAT32;
    shape.totalSectors = v.TotalSectors;
    shape.clusterSectors = v.SectorsPerCluster;
    shape.reservedSectors = v.ReservedSectors;
    shape.fatCount = v.NumberOfFats;
    shape.rootDirSectors = v.RootDirSectors;
    shape.fatSectors = v.SectorsPerFat;
    const uint64_t system = shape.DataStart();
    if (shape.clusterSectors != 0 && v.UsedSectors > system)
        shape.usedClusters = (v.UsedSectors - system + shape.clusterSectors - 1) / shape.clusterSectors;
    return shape;
}

FatVolumeLayout PlanFatVolumeLayout(const FatVolumeShape& v, uint64_t partitionSectors)
{
    FatVolumeLayout layout;
    if (!ShapeAddsUp(v))
        return layout;
    if (partitionSectors == v.totalSectors)
        return {true, v.totalSectors, v.clusterSectors, v.fatSectors};
    const uint64_t sectors = std::min(partitionSectors, kLargestVolume);
    if (sectors > v.totalSectors) {
        if (ShapeOn(v, sectors, v.clusterSectors, layout)) {
            layout.fits = true;
            return layout;
        }
        return LargestWithOwnClusters(v, sectors);
    }
    // Smaller: the largest cluster size, down from the volume's own, that keeps the
    // type; its clusters then split into equal pieces that must all find room.
    for (uint32_t c = v.clusterSectors; c >= 1; c /= 2) {
        if (!ShapeOn(v, sectors, c, layout))
            continue;
        const uint64_t clusters = (sectors - SystemSectors(v, layout.fatSectors)) / c;
        layout.fits = v.usedClusters * (v.clusterSectors / c) <= clusters;
        return layout;
    }
    return FatVolumeLayout{};
}

uint64_t SmallestFatVolumeSectors(const FatVolumeShape& v)
{
    if (!ShapeAddsUp(v))
        return v.totalSectors;
    // With clusters of c sectors, a partition whose room beyond the reserved sectors and
    // the fixed root is X holds at least (X - fats x ((X / c + 2) x e / 512 + 1)) / c - 1
    // clusters (e bytes an entry, tables as large as any count needs): a bound that
    // grows with X, so every larger partition holds at least as many. The smallest X
    // where it reaches the clusters needed follows from it directly.
    const uint64_t e = EntryBytes(v.fat32);
    const uint64_t fats = v.fatCount;
    uint64_t smallest = v.totalSectors;
    for (uint64_t c = v.clusterSectors; c >= 1; c /= 2) {
        if (kSector * c <= fats * e)
            continue;
        const uint64_t need = std::max(LeastClusters(v.fat32) + kTypeLineMargin, v.usedClusters * (v.clusterSectors / c));
        const uint64_t top = kSector * c * c * (need + 1) + fats * c * (2 * e + kSector);
        const uint64_t bottom = kSector * c - fats * e;
        const uint64_t room = (top + bottom - 1) / bottom;
        smallest = std::min(smallest, room + v.reservedSectors + v.rootDirSectors);
    }
    return smallest;
}
