// The clone plan's floors ask the same answers the restore engine checks a clone item
// by when it is queued: a FAT volume's plan over the boot area its own boot sector
// gives (not a guessed one), and an NTFS volume's smallest size for its resizer.
#include "CloneVolumeFloor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CloneRecordsBuilder.h"
#include "KSVolume.h"
#include "PartitionRules.h"

namespace {

void Put16(unsigned char* b, size_t at, uint32_t v) { b[at] = v & 0xFF; b[at + 1] = (v >> 8) & 0xFF; }
void Put32(unsigned char* b, size_t at, uint32_t v) { Put16(b, at, v & 0xFFFF); Put16(b, at + 2, v >> 16); }

struct FatFigures {
    bool fat32;
    uint32_t total, cluster, reserved, fatSectors, rootEntries;
};

// A boot sector as mkfs.fat writes those figures (the fields the plan reads).
void BootSector(const FatFigures& f, unsigned char boot[512])
{
    std::memset(boot, 0, 512);
    Put16(boot, 11, 512);
    boot[13] = static_cast<unsigned char>(f.cluster);
    Put16(boot, 14, f.reserved);
    boot[16] = 2;
    Put16(boot, 17, f.rootEntries);
    if (f.total < 65536 && !f.fat32)
        Put16(boot, 19, f.total);
    else
        Put32(boot, 32, f.total);
    if (f.fat32)
        Put32(boot, 36, f.fatSectors);
    else
        Put16(boot, 22, f.fatSectors);
    boot[510] = 0x55;
    boot[511] = 0xAA;
}

// The record the backup reader makes of the same volume, as the engine asks it.
_KS_VOLUME VolumeRecord(const FatFigures& f, uint64_t used)
{
    _KS_VOLUME v{};
    v.FileSystem = f.fat32 ? KS_FS_FAT32 : KS_FS_FAT16;
    v.SectorsPerCluster = static_cast<uint16_t>(f.cluster);
    v.ReservedSectors = static_cast<uint16_t>(f.reserved);
    v.NumberOfFats = 2;
    v.SectorsPerFat = f.fatSectors;
    v.RootDirSectors = static_cast<uint16_t>((f.rootEntries * 32 + 511) / 512);
    v.TotalSectors = f.total;
    v.UsedSectors = used;
    return v;
}

TEST(CloneVolumeFloor, AFatVolumesFloorComesFromItsOwnBootAreaAsTheEngineCountsIt)
{
    const struct {
        const char* what;
        FatFigures figures;
        uint64_t used;
    } cases[] = {
        // mkfs.fat -F 16 -s 128: each FAT padded to 128 sectors where 25 would do.
        {"FAT16 of 64 KiB clusters, padded tables", {false, 819200, 128, 4, 128, 512}, 300000},
        // mkfs.fat -F 32 -R 32 on 100 MiB of one-sector clusters.
        {"FAT32 of one-sector clusters", {true, 204800, 1, 32, 1576, 0}, 120000},
        // A FAT16 volume whose formatter reserved 8 sectors and padded its tables.
        {"FAT16 of 2 KiB clusters, 8 reserved sectors, padded tables", {false, 204800, 4, 8, 256, 512}, 90000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FatFigures& f = c.figures;
        _KS_PARTITION_INFO p = TestPart(f.fat32 ? FILE_SYSTEM_FAT32 : FILE_SYSTEM_FAT16, f.fat32 ? 0x0B : 0x06, 63,
                                        f.total, c.used, true, 63, 0, f.cluster);
        unsigned char boot[512];
        BootSector(f, boot);
        FatVolumeShape shape;
        ASSERT_TRUE(FatShapeFromBootSector(boot, p, shape));
        const FatVolumeShape engines = FatVolumeShapeOf(VolumeRecord(f, c.used));
        EXPECT_EQ(engines.DataStart(), shape.DataStart());
        EXPECT_EQ(engines.usedClusters, shape.usedClusters);
        EXPECT_EQ(engines.fatSectors, shape.fatSectors);
        const uint64_t variant = f.fat32 ? kFat32MinSectors : kFat16MinSectors;
        EXPECT_EQ(std::max({variant, c.used, SmallestFatVolumeSectors(engines)}), CloneVolumeFloor(p, &shape));
    }
}

TEST(CloneVolumeFloor, ASectorThatIsNoBootSectorOfTheRecordsVariantGivesNoShape)
{
    const FatFigures f{false, 204800, 4, 8, 256, 512};
    _KS_PARTITION_INFO p = TestPart(FILE_SYSTEM_FAT16, 0x06, 63, f.total, 90000, true, 63, 0, 4);
    unsigned char boot[512];
    FatVolumeShape shape;
    BootSector(f, boot);
    boot[511] = 0;
    EXPECT_FALSE(FatShapeFromBootSector(boot, p, shape)) << "no signature";
    BootSector(f, boot);
    p.FileSystemType = FILE_SYSTEM_FAT32;
    EXPECT_FALSE(FatShapeFromBootSector(boot, p, shape)) << "a FAT16 sector for a FAT32 record";
    p.FileSystemType = FILE_SYSTEM_FAT16;
    p.SectorCount = f.total - 1;
    EXPECT_FALSE(FatShapeFromBootSector(boot, p, shape)) << "a volume larger than its partition";
}

TEST(CloneVolumeFloor, AnNtfsVolumesFloorIsTheSmallestSizeItsResizerTakes)
{
    const struct {
        uint64_t used;
        uint32_t cluster;
        uint64_t sectors;
        uint64_t floor;
    } cases[] = {
        {291880, 8, 400000, 291888}, // ntfsresize's smallest for 4 KiB clusters
        {168254, 2, 400000, 168256}, // and for 1 KiB clusters
        {10944, 1, 40960, 16065},    // never below the smallest NTFS partition
        {28000, 8, 28004, 28004},    // a volume already smaller keeps its size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.used);
        const _KS_PARTITION_INFO p = TestPart(FILE_SYSTEM_NTFS, 0x07, 63, c.sectors, c.used, true, 63, 0, c.cluster);
        EXPECT_EQ(c.floor, CloneVolumeFloor(p));
    }
}

} // namespace
