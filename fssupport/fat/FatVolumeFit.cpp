#include "FatVolumeFit.h"

#include <algorithm>
#include <vector>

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
constexpr uint32_t kFat32ReservedSectors = 32;
constexpr uint32_t kMostClusterSectors = 128; // 64 KiB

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

// The system area of the volume laid out anew as FAT32 (from FAT16): 32 reserved
// sectors (the boot sector, its information sector and their copies) and no fixed
// root directory, whose entries go into a cluster chain. The same type keeps its own.
FatVolumeShape AnewAs(const FatVolumeShape& v, bool fat32)
{
    FatVolumeShape to = v;
    if (fat32 && !v.fat32) {
        to.fat32 = true;
        to.reservedSectors = kFat32ReservedSectors;
        to.rootDirSectors = 0;
    }
    return to;
}

// Clusters of clusterSectors the volume's files and directories need, copied one by
// one: each old cluster's bytes in its share of the new ones (so at most one new
// cluster per old one where they merge), and a fixed root that becomes a chain.
uint64_t ClustersNeededAnew(const FatVolumeShape& v, const FatVolumeShape& to, uint32_t clusterSectors)
{
    const uint64_t perOld = v.clusterSectors > clusterSectors ? v.clusterSectors / clusterSectors : 1;
    uint64_t need = v.usedClusters * perOld;
    if (!v.fat32 && to.fat32)
        need += (v.rootDirSectors + clusterSectors - 1) / clusterSectors;
    return need;
}

// The volume laid out anew on sectors as the given type: its own cluster size where
// the type holds it there, else the nearest larger one (too many clusters), else the
// nearest smaller one (too few).
FatVolumeLayout LayoutAnew(const FatVolumeShape& v, uint64_t sectors, bool fat32)
{
    const FatVolumeShape to = AnewAs(v, fat32);
    std::vector<uint32_t> order;
    for (uint32_t c = v.clusterSectors; c <= kMostClusterSectors; c *= 2)
        order.push_back(c);
    for (uint32_t c = v.clusterSectors / 2; c >= 1; c /= 2)
        order.push_back(c);
    for (const uint32_t c : order) {
        FatVolumeLayout layout;
        if (!ShapeOn(to, sectors, c, layout))
            continue;
        const uint64_t clusters = (sectors - SystemSectors(to, layout.fatSectors)) / c;
        if (ClustersNeededAnew(v, to, c) > clusters)
            continue;
        layout.fits = true;
        layout.laidAnew = true;
        layout.fat32 = fat32;
        layout.reservedSectors = to.reservedSectors;
        layout.rootDirSectors = to.rootDirSectors;
        return layout;
    }
    return FatVolumeLayout{};
}

// The layout that keeps the volume's type and system area.
FatVolumeLayout Kept(const FatVolumeShape& v, FatVolumeLayout layout)
{
    layout.fat32 = v.fat32;
    layout.reservedSectors = v.reservedSectors;
    layout.rootDirSectors = v.rootDirSectors;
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

FatVolumeLayout PlanFatVolumeLayout(const FatVolumeShape& v, uint64_t partitionSectors, bool fat32Asked)
{
    FatVolumeLayout layout;
    if (!ShapeAddsUp(v))
        return layout;
    if (partitionSectors == v.totalSectors)
        return Kept(v, {true, v.totalSectors, v.clusterSectors, v.fatSectors});
    const uint64_t sectors = std::min(partitionSectors, kLargestVolume);
    if (!v.fat32 && (fat32Asked || sectors > kFat16LargestPartition)) {
        layout = LayoutAnew(v, sectors, true);
        // A FAT32 partition too small for FAT32 to hold the volume keeps it FAT16.
        if (layout.fits || sectors > kFat16LargestPartition)
            return layout;
    }
    if (sectors > v.totalSectors) {
        if (ShapeOn(v, sectors, v.clusterSectors, layout)) {
            layout.fits = true;
            return Kept(v, layout);
        }
        return LayoutAnew(v, sectors, v.fat32);
    }
    // Smaller: the largest cluster size, down from the volume's own, that keeps the
    // type; its clusters then split into equal pieces that must all find room.
    for (uint32_t c = v.clusterSectors; c >= 1; c /= 2) {
        if (!ShapeOn(v, sectors, c, layout))
            continue;
        const uint64_t clusters = (sectors - SystemSectors(v, layout.fatSectors)) / c;
        layout.fits = v.usedClusters * (v.clusterSectors / c) <= clusters;
        return Kept(v, layout);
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
