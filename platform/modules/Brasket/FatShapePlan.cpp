#include "FatShapePlan.h"

#include <algorithm>

#include "LittleEndian.h"

namespace {
constexpr unsigned kShapeSector = 512;
constexpr uint32_t kFat16LeastClusters = 4085;
constexpr uint32_t kFat32LeastClusters = 65525;
constexpr uint32_t kFat32MostClusters = 0x0FFFFFF5;

// The shape of the new length: with the volume's own cluster size where that leaves
// enough clusters for its FAT type; when a shrink leaves too few, with the largest
// smaller cluster size that does (each cluster then splits into equal pieces, so the
// data keeps its place in the data area).
bool PlanShrinkOrSplit(const FatShape& old, uint64_t newSectors, FatShape& shape)
{
    if (PlanFatShape(old, newSectors, old.clusterSectors, shape))
        return true;
    if (newSectors >= old.totalSectors)
        return false;
    for (uint32_t c = old.clusterSectors / 2; c >= 1; c /= 2)
        if (PlanFatShape(old, newSectors, c, shape))
            return true;
    return false;
}
}

bool ReadFatShape(const unsigned char* boot, FatShape& shape)
{
    if (LoadLE16(boot + 11) != kShapeSector || boot[510] != 0x55 || boot[511] != 0xAA)
        return false;
    shape.clusterSectors = boot[13];
    shape.reserved = LoadLE16(boot + 14);
    shape.fats = boot[16];
    const uint32_t rootEntries = LoadLE16(boot + 17);
    shape.rootSectors = (rootEntries * 32 + kShapeSector - 1) / kShapeSector;
    const uint32_t fat16Size = LoadLE16(boot + 22);
    shape.fat32 = fat16Size == 0;
    shape.fatSectors = shape.fat32 ? LoadLE32(boot + 36) : fat16Size;
    const uint32_t small = LoadLE16(boot + 19);
    shape.totalSectors = small != 0 ? small : LoadLE32(boot + 32);
    const uint32_t c = shape.clusterSectors;
    if (c == 0 || (c & (c - 1)) != 0 || shape.reserved == 0 || shape.fats == 0 || shape.fatSectors == 0)
        return false;
    const uint64_t clusters = shape.Clusters();
    // FAT12 and anything that does not add up is left to libparted's own checks.
    return shape.fat32 ? clusters >= kFat32LeastClusters : clusters >= kFat16LeastClusters && clusters < kFat32LeastClusters;
}

bool PlanFatShape(const FatShape& old, uint64_t newSectors, uint32_t clusterSectors, FatShape& shape)
{
    shape = old;
    shape.clusterSectors = clusterSectors;
    shape.totalSectors = newSectors;
    shape.fatSectors = 1;
    for (int round = 0; round < 64; ++round) {
        const uint64_t need = ((shape.Clusters() + 2) * shape.EntryBytes() + kShapeSector - 1) / kShapeSector;
        if (need <= shape.fatSectors)
            break;
        shape.fatSectors = static_cast<uint32_t>(need);
    }
    if (shape.DataStart() >= newSectors)
        return false;
    const uint64_t clusters = shape.Clusters();
    return old.fat32 ? clusters >= kFat32LeastClusters && clusters <= kFat32MostClusters
                     : clusters >= kFat16LeastClusters && clusters < kFat32LeastClusters;
}

bool PlanFatRelayout(const FatShape& old, uint64_t newSectors, uint64_t usedClusters, uint64_t lastUsed,
                     FatRelayoutPlan& plan)
{
    if (newSectors > 0xFFFFFFFFull || !PlanShrinkOrSplit(old, newSectors, plan.shape))
        return false;
    plan.pieces = old.clusterSectors / plan.shape.clusterSectors;
    plan.kept = std::min(old.Clusters(), plan.shape.Clusters() / plan.pieces);
    plan.packed = lastUsed >= plan.kept + 2;
    if (!plan.packed)
        return true;
    // Packed clusters move to lower or equal sectors only, so a move never overwrites
    // a cluster not yet moved.
    return plan.shape.DataStart() <= old.DataStart() && usedClusters * plan.pieces <= plan.shape.Clusters();
}
