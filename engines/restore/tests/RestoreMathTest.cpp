// The progress arithmetic, the result rewrite, the target lookup and the choice of a
// new disk signature, by tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "RestoreProgressMath.h"
#include "RestoreTargetLookup.h"
#include "RunDiskSignatures.h"

namespace {
struct RewriteCase {
    uint32_t result;
    bool clone;
    bool discVersion;
    uint32_t expected;
};

TEST(RestoreResultRewrite, MarksCopierFailuresAndTurnsDiscReadsIntoKind106)
{
    const RewriteCase cases[] = {
        {0, false, false, 0},
        {0x00450107, false, false, 0x00450107},     // the engine's own code stays
        {0xF0000002, false, false, 0xFF000002},     // a marked copier result
        {0xF0000002, true, false, 0xF0000002},      // not in a clone
        {0x1000300C, false, false, 0x1000300C},     // the copier's own 0x300C
        {3, false, true, 0x00525106},
        {421, false, true, 0x00525106},
        {3, false, false, 3},
        {4, false, true, 4},
    };
    for (const RewriteCase& c : cases)
        EXPECT_EQ(RewriteRestoreResult(c.result, c.clone, c.discVersion), c.expected) << std::hex << c.result;
}

TEST(RestoreProgressMath, OverallPercentAndTheHoldOnTheLastOperation)
{
    struct Case {
        uint32_t index, count, current, overall, sectorOverall, sectorCurrent;
    } cases[] = {
        {0, 1, 50, 50, 50, 50},
        {0, 2, 100, 50, 50, 100},
        {1, 2, 100, 100, 97, 100},  // last of two at 100: held at 97 until the run ends
        {1, 2, 140, 120, 97, 100},  // the sector-level refresh caps the current percent
        {1, 3, 30, 43, 43, 30},
        {0, 0, 30, 0, 0, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RestoreOverallPercent(c.index, c.count, c.current), c.overall) << c.index << "/" << c.count;
        const SectorLevelPercents p = RestoreSectorLevelPercents(c.index, c.count, c.current);
        EXPECT_EQ(p.overall, c.sectorOverall) << c.index << "/" << c.count;
        EXPECT_EQ(p.current, c.sectorCurrent);
    }
    EXPECT_EQ(RestoreSectorPercent(0, 100), 2u);
    EXPECT_EQ(RestoreSectorPercent(50, 100), 49u);
    EXPECT_EQ(RestoreSectorPercent(300, 100), 97u);
    EXPECT_EQ(RestoreSectorPercent(5, 0), 97u);
}

_KS_RESTORE_TARGET Target(uint64_t first, uint64_t count, uint64_t hidden)
{
    _KS_RESTORE_TARGET t{};
    t.FirstSector = first;
    t.SectorCount = count;
    t.HiddenSectors = hidden;
    return t;
}

TEST(RestoreTargetLookup, EachRuleOverEveryPartitionBeforeTheNext)
{
    const std::vector<RestorePartition> disk = {
        {2048, 4096, 2048}, {6200, 8000, 63}, {6144, 8000, 6144}, {20000, 1000, 63}};
    struct Case {
        _KS_RESTORE_TARGET target;
        long expected;
    } cases[] = {
        {Target(6144, 8000, 6144), 2},  // exact, though a neighbour lies 56 sectors away first
        {Target(19947, 1053, 10), 3},   // same table record and end, other hidden sectors
        {Target(2058, 4096, 2058), 0},  // 10 sectors from the recorded first sector
        {Target(50000, 10, 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRestoreTarget(disk, c.target), c.expected) << c.target.FirstSector;
}
}

#include "FatGrowInPlace.h"
#include "FatLayout.h"
#include "LittleEndian.h"
#include "RestoreRoad.h"

namespace {
TEST(RestoreFatLayout, TheBootSectorOfAGrownVolumeKeepsOneTotalField)
{
    struct Case {
        uint8_t fileSystem;
        uint64_t sectors;
        uint16_t small;   // u16 at 19 after the patch
        uint32_t large;   // u32 at 32 after the patch
    } cases[] = {
        {KS_FS_FAT16, 60000, 60000, 0},      // the u32 field held an old count
        {KS_FS_FAT16, 140000, 0, 140000},    // the u16 field held an old count
        {KS_FS_FAT32, 79632, 0, 79632},
    };
    for (const Case& c : cases) {
        unsigned char boot[512] = {};
        StoreLE16(boot + 19, 0x1234);
        StoreLE32(boot + 32, 0x12345678);
        PatchFatBootSector(boot, c.fileSystem, c.sectors, 77);
        EXPECT_EQ(LoadLE16(boot + 19), c.small) << c.sectors;
        EXPECT_EQ(LoadLE32(boot + 32), c.large) << c.sectors;
        EXPECT_EQ(c.fileSystem == KS_FS_FAT32 ? LoadLE32(boot + 36) : LoadLE16(boot + 22), 77u);
    }
    EXPECT_EQ(FatClusterSizeFor(KS_FS_FAT16, 140000), 4u);
    EXPECT_EQ(FatClusterSizeFor(KS_FS_FAT32, 79632), 1u);
    EXPECT_EQ(FatClusterSizeFor(KS_FS_FAT32, 20000000), 16u);
    EXPECT_EQ(FatClusterSizeFor(KS_FS_FAT16, 1000), 1u);
}
}

namespace {
_KS_VOLUME FatRecord(uint8_t fileSystem, uint64_t sectors, uint16_t clusterSectors, uint8_t fats, uint32_t fatSectors,
                     uint64_t usedClusters)
{
    _KS_VOLUME v{};
    v.FileSystem = fileSystem;
    v.BytesPerSector = 512;
    v.TotalSectors = sectors;
    v.SectorsPerCluster = clusterSectors;
    v.ReservedSectors = fileSystem == KS_FS_FAT32 ? 32 : 1;
    v.NumberOfFats = fats;
    v.SectorsPerFat = fatSectors;
    v.RootDirSectors = fileSystem == KS_FS_FAT32 ? 0 : 32;
    v.UsedSectors = v.ReservedSectors + uint64_t(fats) * fatSectors + v.RootDirSectors + usedClusters * clusterSectors;
    return v;
}

// Which restores go through the FAT copier, and which of those its plan takes: the
// answer the queue gives before any disk is touched.
TEST(RestoreFatLayout, TheCopiersPlanDecidesTheRestoresItDoes)
{
    const _KS_VOLUME fat32 = FatRecord(KS_FS_FAT32, 300000, 4, 2, 586, 24000);
    const _KS_VOLUME fat16 = FatRecord(KS_FS_FAT16, 409600, 8, 1, 200, 20000);
    const _KS_VOLUME nearFat16 = FatRecord(KS_FS_FAT16, 2097144, 32, 2, 256, 300);
    const struct {
        const char* what;
        const _KS_VOLUME* volume;
        uint64_t sectors;
        uint32_t option;
        bool copier;
        bool fits;
    } cases[] = {
        {"same size", &fat32, 300000, 0, false, true},
        {"sector by sector onto a larger partition", &fat32, 400000, 1, false, true},
        {"larger, the same cluster size: tables grow", &fat32, 400000, 0, false, true},
        {"larger, the size calls for larger clusters, the volume's own still suit FAT32: tables grow", &fat32, 600000,
         0, false, true},
        {"a FAT16 volume a track short of its partition: tables grow", &nearFat16, 2097152, 0, false, true},
        {"smaller, split clusters", &fat32, 150000, 0, true, true},
        {"smaller than the data and the larger tables of split clusters", &fat32, 97204, 0, true, false},
        {"FAT16 onto more than its clusters hold", &fat16, 901123, 0, true, true},
        {"FAT16 shrunk", &fat16, 200000, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _KS_RESTORE_TARGET target{};
        target.SectorCount = c.sectors;
        EXPECT_EQ(FatRestoreUsesCopier(*c.volume, target, c.option), c.copier);
        EXPECT_EQ(FatRestoreFits(*c.volume, target, c.option), c.fits);
    }
}

// The road a restore onto a larger partition takes, and whether it leaves the volume at
// its size there: the engine's run and the console's pages ask the same rule.
TEST(RestoreFatLayout, AVolumeGrowsInPlaceWhereItsOwnClustersAndTypeSuitThePartition)
{
    // FAT12 read by its file system: 2,036 clusters of 4 sectors, tables of 6.
    _KS_VOLUME fat12 = FatRecord(KS_FS_FAT12, 8192, 4, 2, 6, 300);
    // The same volume stored sector by sector: its record counts blocks, not clusters.
    _KS_VOLUME fat12Blocks = fat12;
    fat12Blocks.Flags = KS_VOLFLAG_NO_FS_READER | KS_VOLFLAG_ALL_SECTORS;
    fat12Blocks.ReservedSectors = fat12Blocks.RootDirSectors = 0;
    fat12Blocks.SectorsPerFat = fat12Blocks.NumberOfFats = 0;
    const _KS_VOLUME nearFat16 = FatRecord(KS_FS_FAT16, 2097144, 32, 2, 256, 300);
    const _KS_VOLUME nearFat32 = FatRecord(KS_FS_FAT32, 409563, 1, 2, 3193, 3000);
    _KS_VOLUME other = fat12Blocks;
    other.FileSystem = KS_FS_OTHER;
    _KS_VOLUME ntfs = FatRecord(KS_FS_FAT16, 100000, 8, 2, 50, 300);
    ntfs.FileSystem = KS_FS_NTFS;
    const struct {
        const char* what;
        const _KS_VOLUME* volume;
        uint64_t sectors;
        uint32_t option;
        RestoreRoad road;
        bool keepsSize;
    } cases[] = {
        {"FAT12 onto 12,288 sectors: 3,059 clusters, tables of 9", &fat12, 12288, 0, RestoreRoad::kGrowFat, false},
        {"FAT12 onto 32,256 sectors: more clusters than FAT12 holds", &fat12, 32256, 0, RestoreRoad::kSectorWalk, true},
        {"FAT12 of 8 KiB clusters onto FAT12's largest partition", nullptr, 32256, 0, RestoreRoad::kGrowFat, false},
        {"FAT12 of 8 KiB clusters past FAT12's largest partition", nullptr, 32257, 0, RestoreRoad::kSectorWalk, true},
        {"FAT12 stored sector by sector, without its figures", &fat12Blocks, 12288, 0, RestoreRoad::kSectorWalk, true},
        {"FAT12 at its own size", &fat12, 8192, 0, RestoreRoad::kSectorWalk, false},
        {"FAT16 a track short of its partition", &nearFat16, 2097152, 0, RestoreRoad::kGrowFat, false},
        {"FAT32 a track short of its partition", &nearFat32, 409600, 0, RestoreRoad::kGrowFat, false},
        {"FAT32 onto a larger partition sector by sector", &nearFat32, 409600, 1, RestoreRoad::kSectorWalk, true},
        {"no file system recognised onto a larger partition", &other, 12288, 0, RestoreRoad::kSectorWalk, true},
        {"NTFS onto one sector more: its boot sector's copy", &ntfs, 100001, 0, RestoreRoad::kSectorWalk, false},
        {"NTFS onto a larger partition", &ntfs, 200000, 0, RestoreRoad::kGrowNtfs, false},
    };
    const _KS_VOLUME fat12Large = FatRecord(KS_FS_FAT12, 16384, 16, 2, 3, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const _KS_VOLUME& v = c.volume != nullptr ? *c.volume : fat12Large;
        _KS_RESTORE_TARGET target{};
        target.SectorCount = c.sectors;
        EXPECT_EQ(ChooseRestoreRoad(v, target, c.option), c.road);
        EXPECT_EQ(RestoreKeepsVolumeSize(v, c.sectors, c.option != 0), c.keepsSize);
        if (c.option == 0) {
            EXPECT_EQ(FatGrowsInPlace(v, c.sectors, false), c.road == RestoreRoad::kGrowFat);
        }
    }
    EXPECT_EQ(FatSizeFor(fat12, 12288), 9u);
    EXPECT_EQ(FatSizeFor(nearFat16, 2097152), 256u);
}

// A new signature is the moment's unless that is zero or another disk's; then the next
// free one after it, past the top of the range.
TEST(RestoreNewDiskSignature, TheMomentsUnlessZeroOrTakenThenTheNextFree)
{
    const struct {
        uint32_t moment;
        std::vector<uint32_t> taken;
        uint32_t expected;
    } cases[] = {
        {0x5EED0A01, {}, 0x5EED0A01},
        {0x5EED0A01, {0x12345678}, 0x5EED0A01},
        {0x5EED0A01, {0x5EED0A01}, 0x5EED0A02},
        {0x5EED0A01, {0x5EED0A02, 0x5EED0A01}, 0x5EED0A03},
        {0, {}, 1},
        {0xFFFFFFFF, {0xFFFFFFFF}, 1},
        {0xFFFFFFFF, {0xFFFFFFFF, 1}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, UnusedDiskSignature(c.moment, c.taken)) << std::hex << c.moment;
}
}
