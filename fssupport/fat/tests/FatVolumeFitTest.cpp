// The FAT copier's plan on partitions of every size: the fewest sectors it names take
// the volume, and so does every larger partition, which the volume fills (laid out
// anew with larger clusters, or as FAT32, where its own clusters cannot).
#include <gtest/gtest.h>

#include <string>

#include "FatVolumeFit.h"
#include "KSVolume.h"

namespace {

// A volume as mkfs.fat lays it out: tables that cover every cluster, 32 reserved
// sectors on FAT32 and one on FAT16 with a root directory of 512 entries.
FatVolumeShape Volume(bool fat32, uint64_t sectors, uint32_t clusterSectors, uint64_t usedClusters, uint32_t fats = 2)
{
    FatVolumeShape v;
    v.fat32 = fat32;
    v.totalSectors = sectors;
    v.clusterSectors = clusterSectors;
    v.reservedSectors = fat32 ? 32 : 1;
    v.fatCount = fats;
    v.rootDirSectors = fat32 ? 0 : 32;
    const uint64_t entry = fat32 ? 4 : 2;
    v.fatSectors = static_cast<uint32_t>(((sectors / clusterSectors + 2) * entry + 511) / 512);
    v.usedClusters = usedClusters;
    return v;
}

struct FitCase {
    const char* what;
    FatVolumeShape volume;
    uint64_t smallestAtMost; // the fewest sectors the plan names are no more than this
};

const FitCase kCases[] = {
    {"FAT32 of 2 KiB clusters, little in use", Volume(true, 300000, 4, 9000), 66700},
    {"FAT32 of 2 KiB clusters, half in use", Volume(true, 300000, 4, 37000), 150000},
    {"FAT32 of 32 KiB clusters over 8 GiB, 62.5 MiB in use", Volume(true, 16777216, 64, 2000), 130100},
    {"FAT32 of 512-byte clusters", Volume(true, 80000, 1, 3000), 66700},
    {"FAT16 of 2 KiB clusters", Volume(false, 131072, 4, 3000), 12500},
    {"FAT16 of 4 KiB clusters, one table", Volume(false, 409600, 8, 20000, 1), 162000},
    {"FAT16 of 512-byte clusters, nearly full", Volume(false, 60000, 1, 58000), 60000},
};

TEST(FatVolumeFit, EveryPartitionFromTheFewestSectorsUpTakesTheVolume)
{
    for (const FitCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const uint64_t smallest = SmallestFatVolumeSectors(c.volume);
        EXPECT_LE(smallest, c.smallestAtMost);
        EXPECT_LE(smallest, c.volume.totalSectors);
        const uint64_t step = (c.volume.totalSectors - smallest) / 200000 + 1;
        for (uint64_t n = smallest; n <= c.volume.totalSectors; n += step) {
            const FatVolumeLayout layout = PlanFatVolumeLayout(c.volume, n);
            ASSERT_TRUE(layout.fits) << n;
            EXPECT_EQ(layout.volumeSectors, n);
            // The clusters in use, split where the cluster size shrank, find room.
            const uint64_t system = c.volume.reservedSectors + uint64_t(c.volume.fatCount) * layout.fatSectors +
                                    c.volume.rootDirSectors;
            const uint64_t clusters = (n - system) / layout.clusterSectors;
            ASSERT_LE(c.volume.usedClusters * (c.volume.clusterSectors / layout.clusterSectors), clusters) << n;
            ASSERT_GE(uint64_t(layout.fatSectors) * 512, (clusters + 2) * (c.volume.fat32 ? 4 : 2)) << n;
            ASSERT_GE(clusters, c.volume.fat32 ? 65525u : 4085u) << n;
            ASSERT_LE(clusters, c.volume.fat32 ? 0x0FFFFFF5u : 65524u) << n;
        }
    }
}

// The sizes a FAT32 volume of 300,000 sectors and 2 KiB clusters was once refused at
// (the cluster split grew its tables), and those it was taken at.
TEST(FatVolumeFit, ShrunkFat32SplitsItsClustersAsFarAsNeeded)
{
    const FatVolumeShape v = Volume(true, 300000, 4, 9000);
    const struct {
        uint64_t sectors;
        uint32_t clusterSectors;
    } sizes[] = {{280000, 4}, {200000, 2}, {160000, 2}, {150000, 2}, {120000, 1}, {100000, 1}, {80000, 1}, {70000, 1}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.sectors);
        const FatVolumeLayout layout = PlanFatVolumeLayout(v, s.sectors);
        EXPECT_TRUE(layout.fits);
        EXPECT_EQ(layout.clusterSectors, s.clusterSectors);
    }
    EXPECT_FALSE(PlanFatVolumeLayout(v, 60000).fits) << "too few clusters even of one sector";
    EXPECT_FALSE(PlanFatVolumeLayout(Volume(true, 300000, 4, 30000), 100000).fits) << "the clusters in use";
}

// A larger partition is filled: with the volume's own clusters where its type holds
// that many, else laid out anew with larger ones, or as FAT32 where the partition is a
// FAT32 one or larger than FAT16's largest.
TEST(FatVolumeFit, ALargerPartitionIsFilled)
{
    const struct {
        const char* what;
        FatVolumeShape volume;
        uint64_t partition;
        bool fat32Asked;
        uint32_t clusterSectors;
        bool laidAnew;
        bool fat32;
    } cases[] = {
        {"FAT16 of 4 KiB clusters and one table", Volume(false, 409600, 8, 20000, 1), 901123, false, 16, true, false},
        {"FAT16 grown within its type", Volume(false, 131072, 4, 3000), 200000, false, 4, false, false},
        {"FAT16 of 2 KiB clusters onto 1 GiB", Volume(false, 204800, 4, 3000), 2097152, false, 32, true, false},
        {"FAT16 of 2 KiB clusters onto a FAT32 partition", Volume(false, 204800, 4, 3000), 9000000, true, 4, true,
         true},
        {"FAT16 of 2 KiB clusters onto more than FAT16 holds", Volume(false, 204800, 4, 3000), 9000000, false, 4,
         true, true},
        {"FAT16 of 64 KiB clusters onto a FAT32 partition: 8 KiB clusters give FAT32 enough",
         Volume(false, 819200, 128, 200), 1802243, true, 16, true, true},
        {"FAT16 at FAT16's largest partition", Volume(false, 40000, 1, 3000), kFat16LargestPartition, false, 128,
         true, false},
        {"FAT32 grown", Volume(true, 300000, 4, 9000), 901123, false, 4, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FatVolumeLayout layout = PlanFatVolumeLayout(c.volume, c.partition, c.fat32Asked);
        ASSERT_TRUE(layout.fits);
        EXPECT_EQ(layout.volumeSectors, c.partition);
        EXPECT_EQ(layout.clusterSectors, c.clusterSectors);
        EXPECT_EQ(layout.laidAnew, c.laidAnew);
        EXPECT_EQ(layout.fat32, c.fat32);
        // The new layout adds up: its type's count of clusters, tables that hold them.
        const uint64_t system =
            layout.reservedSectors + uint64_t(c.volume.fatCount) * layout.fatSectors + layout.rootDirSectors;
        const uint64_t clusters = (c.partition - system) / layout.clusterSectors;
        EXPECT_GE(uint64_t(layout.fatSectors) * 512, (clusters + 2) * (layout.fat32 ? 4 : 2));
        EXPECT_GE(clusters, layout.fat32 ? 65525u : 4085u);
        EXPECT_LE(clusters, layout.fat32 ? 0x0FFFFFF5u : 65524u);
        EXPECT_EQ(layout.reservedSectors, layout.fat32 && !c.volume.fat32 ? 32u : c.volume.reservedSectors);
    }
}

// Merged clusters may each hold a file of their own: a nearly full volume of small
// clusters is not planned onto larger ones that cannot take as many.
TEST(FatVolumeFit, MergedClustersMustHoldEveryClusterInUse)
{
    const FatVolumeShape full = Volume(false, 60000, 1, 58000);
    EXPECT_TRUE(PlanFatVolumeLayout(full, 130000).fits) << "1 KiB clusters: 64,000 of them";
    EXPECT_FALSE(PlanFatVolumeLayout(full, 140000).fits) << "2 KiB clusters: 35,000 of them";
}

TEST(FatVolumeFit, AVolumeWhoseFiguresDoNotAddUpOnlyKeepsItsSize)
{
    FatVolumeShape fat12Sized = Volume(false, 4000, 1, 100);  // too few clusters for FAT16
    FatVolumeShape noClusters = Volume(true, 300000, 4, 100);
    noClusters.clusterSectors = 0;
    FatVolumeShape shortTable = Volume(true, 300000, 4, 100);
    shortTable.fatSectors = 10;
    for (const FatVolumeShape& v : {fat12Sized, noClusters, shortTable}) {
        EXPECT_EQ(SmallestFatVolumeSectors(v), v.totalSectors);
        EXPECT_FALSE(PlanFatVolumeLayout(v, v.totalSectors - 100).fits);
        EXPECT_FALSE(PlanFatVolumeLayout(v, v.totalSectors + 100).fits);
    }
}

TEST(FatVolumeFit, AVolumeRecordGivesItsShape)
{
    _KS_VOLUME record{};
    record.FileSystem = KS_FS_FAT16;
    record.TotalSectors = 131072;
    record.SectorsPerCluster = 4;
    record.ReservedSectors = 4;
    record.NumberOfFats = 2;
    record.SectorsPerFat = 128;
    record.RootDirSectors = 32;
    record.UsedSectors = 4 + 256 + 32 + 4 * 1000 + 3; // a cluster not whole counts whole
    const FatVolumeShape v = FatVolumeShapeOf(record);
    EXPECT_FALSE(v.fat32);
    EXPECT_EQ(v.DataStart(), 292u);
    EXPECT_EQ(v.usedClusters, 1001u);
    EXPECT_EQ(v.Clusters(), (131072u - 292u) / 4);
    record.FileSystem = KS_FS_NTFS;
    EXPECT_EQ(FatVolumeShapeOf(record).clusterSectors, 0u);
}

} // namespace
