// The plans of the disk map's rows: live disks, image versions and planned layouts,
// and the header text.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "DiskHeaderText.h"
#include "ImageRowPlan.h"
#include "LiveRowPlan.h"
#include "PlannedRowPlan.h"

namespace {

// Sums a row's block widths, which every plan must bring to the row width.
int RowWidth(const MapRow& row)
{
    int sum = 0;
    for (const MapBlock& b : row)
        sum += b.width;
    return sum;
}

// A partition record of type 0x07 and file system kind 3, with the given size.
__PARTITION_INFO_CMD Partition(unsigned long long sectors)
{
    __PARTITION_INFO_CMD r;
    std::memset(&r, 0, sizeof(r));
    r.PartitionType = 0x07;
    r.FileSystemType = 3;
    r.SectorCount = sectors;
    return r;
}

// Volume records are a quarter used, with DriveLetter 2, which ImageVolumeRecord turns into 'C';
// up to 64 label units are copied.
_KS_VOLUME Volume(uint16_t disk, uint8_t fileSystem, unsigned long long sectors, const char16_t* label = u"")
{
    _KS_VOLUME v;
    std::memset(&v, 0, sizeof(v));
    v.DiskNumber = disk;
    v.FileSystem = fileSystem;
    v.TotalSectors = sectors;
    v.UsedSectors = sectors / 4;
    v.PartitionType = 0x07;
    v.DriveLetter = 2;
    for (size_t i = 0; label[i] != 0 && i < 64; ++i)
        v.Label[i] = label[i];
    return v;
}

// Planned entries are half used, and the default type id's low byte is 0x07.
TagRSPartitionInfo Planned(unsigned long long first, unsigned long long last, uint32_t fs = 3, uint32_t type = 0x107)
{
    TagRSPartitionInfo p;
    std::memset(&p, 0, sizeof(p));
    p.addParam.FileSystem = fs;
    p.addParam.FirstSector = first;
    p.addParam.LastSector = last;
    p.s64UseSector = static_cast<int64_t>((last - first + 1) / 2);
    p.u32PartitionType = type;
    return p;
}

} // namespace

TEST(LiveRowPlan, PartitionsAddingUpToMoreThanTheDiskAreScaledToTheirSum)
{
    const std::vector<__PARTITION_INFO_CMD> records = {Partition(3000), Partition(1000)};
    // The sectors shared out are the larger of the disk's size and the partitions' sum: 4000
    // against 2000, and 8000 against 4000.
    EXPECT_EQ(LiveRowSectors(2000, records), 4000u);
    EXPECT_EQ(LiveRowSectors(8000, records), 8000u);
    const MapRow row = PlanLiveRow(2000, records, 630);
    ASSERT_EQ(row.size(), 2u);
    // The other block takes the rest: 630 - 465 = 165, that is 600 x 1/4 + 15.
    EXPECT_EQ(row[0].width, 465) << "(630 - 30) x 3/4 + 15";
    EXPECT_EQ(RowWidth(row), 630);
    EXPECT_EQ(PlanLiveRow(2000, {Partition(5)}, 630)[0].width, 630) << "a single block takes the row";
    // No records give no blocks.
    EXPECT_TRUE(PlanLiveRow(2000, {}, 630).empty());
}

// The demo's disk: a 40 MiB FAT32 and a 48 MiB NTFS partition on a 96 MiB disk. The
// header shows the 96 MiB of the live disk that still holds both where they were; with
// no such disk, the end of the last volume, the least the disk had.
TEST(ImageRowPlan, TheHeaderShowsTheSourceDisksSize)
{
    // On disk 0, 81920 sectors at 2048 end at 83968, where the next 98303 start; the last volume
    // sits on disk 1.
    _KS_VOLUME volumes[] = {Volume(0, 3, 81920), Volume(0, 4, 98303), Volume(1, 4, 1000)};
    volumes[0].PartitionStart = 2048;
    volumes[0].PartitionType = 0x0C;
    volumes[1].PartitionStart = 83968;
    volumes[2].PartitionStart = 2048;
    // 96 MiB is 196608 sectors, more than the end at 182271.
    const unsigned long long demoDisk = 96 * 2048;
    LiveDiskShape source{demoDisk, {{2048, 0x0C}, {83968, 0x07}}};
    LiveDiskShape other{64 * 2048, {{2048, 0x06}}};
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 0, {source, other}), demoDisk);
    EXPECT_EQ(DiskHeaderText(1, ImageDiskHeaderSectors(volumes, 3, 0, {source, other})), "Disk 1  96.00 MB");
    // Only one of the partitions left, or another type id: not the source disk.
    const unsigned long long end = 83968 + 98303;
    // A live disk that lacks the second partition is not the source.
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 0, {{demoDisk, {{2048, 0x0C}}}, other}), end);
    // Nor is one whose partition at 2048 has type 0x0B where the volume has 0x0C.
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 0, {{demoDisk, {{2048, 0x0B}, {83968, 0x07}}}}), end);
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 0, {}), end);
    // Only the live disk of the image disk's number counts: elsewhere a partition at the
    // same place is common.
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 0, {other, source}), end);
    volumes[2].PartitionType = 0x06;
    // Disk 1's volume at 2048 of type 0x06 matches other, which is 64 MiB. Against source at index
    // 1 it does not match, so the header shows 2048 + 1000.
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 1, {source, other}), 64u * 2048);
    EXPECT_EQ(ImageDiskHeaderSectors(volumes, 3, 1, {source, source}), 2048u + 1000u);
}

TEST(ImageRowPlan, RowsFollowTheDisksTheVolumesCarry)
{
    const _KS_VOLUME volumes[] = {Volume(2, 2, 32768), Volume(0, 4, 60000), Volume(0, 3, 20000), Volume(0, 2, 20000)};
    // Disks 0 and 2 carry volumes, and they come out ascending whatever the records' order.
    EXPECT_EQ(ImageRowDisks(volumes, 4), (std::vector<int>{0, 2}));
    // 60000 + 20000 + 20000; a disk with no volume sums to 0.
    EXPECT_EQ(ImageRowSectors(volumes, 4, 0), 100000u);
    EXPECT_EQ(ImageRowSectors(volumes, 4, 2), 32768u);
    EXPECT_EQ(ImageRowSectors(volumes, 4, 1), 0u);
    const MapRow disk0 = PlanImageRow(volumes, 4, 0, 600);
    ASSERT_EQ(disk0.size(), 3u);
    EXPECT_EQ(uint64_t{disk0[0].record.SectorCount}, 60000u) << "blocks in the records' order";
    EXPECT_EQ(RowWidth(disk0), 600);
    const MapRow disk2 = PlanImageRow(volumes, 4, 2, 600);
    ASSERT_EQ(disk2.size(), 1u);
    EXPECT_EQ(disk2[0].width, 600);
    EXPECT_TRUE(ImageRowDisks(volumes, 0).empty());
}

TEST(ImageRowPlan, VolumeRecordsBecomeTheConsolesPartitionRecords)
{
    const struct {
        uint8_t code;
        unsigned kind;
    } kinds[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {8, 9}, {9, 10}, {255, 7}, {0, 7}, {42, 7}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<int>(k.code));
        EXPECT_EQ(ImageVolumeRecord(Volume(0, k.code, 100)).FileSystemType, k.kind)
            << "codes the console does not know are \"other\", never FAT12";
    }
    _KS_VOLUME v = Volume(0, 4, 2048, u"DATEN-\u00C4\u00D6");
    v.Flags = 0x21;
    v.PartitionStart = 63;
    const __PARTITION_INFO_CMD r = ImageVolumeRecord(v);
    // Ä and Ö become C3 84 and C3 96.
    EXPECT_STREQ(r.VolumeLabel, "DATEN-\xC3\x84\xC3\x96");
    EXPECT_EQ(r.DriveLetter, 'C');
    EXPECT_EQ(r.PartitionType, 0x07);
    EXPECT_EQ(r.Flags, 0x21);
    // A quarter of 2048.
    EXPECT_EQ(uint64_t{r.UsedSectors}, 512u);
    v.DriveLetter = 0xFF;
    EXPECT_EQ(ImageVolumeRecord(v).DriveLetter, 0) << "no letter past 'Z'";
    v.DriveLetter = 0;
    EXPECT_EQ(ImageVolumeRecord(v).DriveLetter, 0) << "the backup's mark of a volume without a letter";
}

TEST(ImageRowPlan, LongLabelsAreCutAt127BytesBetweenCharacters)
{
    const struct {
        const char* what;
        char16_t unit;
        size_t bytesEach;
        size_t kept;
    } cases[] = {
        {"one-byte characters fit whole", u'A', 1, 64},
        {"two-byte characters stop before the 128th byte", u'\u00C4', 2, 63},
        {"three-byte characters stop before the 128th byte", u'\u6C49', 3, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char16_t label[64];
        for (char16_t& u : label)
            u = c.unit;
        char name[128];
        std::memset(name, 'x', sizeof(name));
        ImageLabelToName(label, 64, name, sizeof(name));
        // The buffer is filled with 'x' first, so strlen stops only at a terminator the function
        // wrote: 64 x 1 = 64, 63 x 2 = 126 and 42 x 3 = 126 bytes.
        EXPECT_EQ(std::strlen(name), c.kept * c.bytesEach);
        EXPECT_LE(std::strlen(name), 127u);
    }
    // D800 is followed by B, not by a low surrogate, and DC00 has no high one before it, so each
    // becomes EF BF BD.
    const char16_t broken[] = {u'A', 0xD800, u'B', 0xDC00, 0};
    char name[128];
    ImageLabelToName(broken, 4, name, sizeof(name));
    EXPECT_STREQ(name, "A\xEF\xBF\xBD" "B\xEF\xBF\xBD") << "unpaired surrogates become U+FFFD";
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    ImageLabelToName(pair, 2, name, sizeof(name));
    // D83D DE00 is U+1F600, which takes four bytes.
    EXPECT_STREQ(name, "\xF0\x9F\x98\x80");
}

TEST(PlannedRowPlan, FreeBlocksLeadOnlyFromSector64AndFillGapsOtherThan0And63)
{
    // In the first case, 19938 + 20000 + 59936 sectors are placed, and the 126 of 100000 left over
    // are the 63 in front plus the 63 of the gap. In the third, 2047 lie in front, then a gap of
    // 41001 - 40001 = 1000, and 100000 - 80000 = 20000 at the end. In the fourth, the 1000 gap is
    // within minGap, so the end room is 63 + 1000 = 1063. Overlap makes the blocks sum past the
    // disk, so no room is left.
    const struct {
        const char* what;
        std::vector<TagRSPartitionInfo> parts;
        int minGap;
        unsigned long long counted;
        std::vector<unsigned long long> sectors;  // the blocks in order
        std::vector<bool> free;
    } cases[] = {
        // The sectors in front and in the gap of 63 are not placed: they count as room left.
        {"first partition at sector 63, gaps of 0 and 63",
         {Planned(63, 20000), Planned(20001, 40000), Planned(40064, 99999)},
         0, 4, {19938, 20000, 59936, 126}, {false, false, false, true}},
        {"room left within minGap goes to the last partition",
         {Planned(63, 20000), Planned(20001, 40000), Planned(40064, 99999)},
         200, 3, {19938, 20000, 59936}, {false, false, false}},
        {"first partition at sector 2048, a gap of 1000, room at the end",
         {Planned(2048, 40000), Planned(41001, 80000)},
         0, 5, {2047, 37953, 1000, 39000, 20000}, {true, false, true, false, true}},
        {"gaps up to minGap are not shown",
         {Planned(63, 40000), Planned(41001, 99999)},
         1000, 3, {39938, 58999, 1063}, {false, false, true}},
        {"overlapping entries show no gap",
         {Planned(63, 50000), Planned(40000, 99999)},
         0, 2, {49938, 60000}, {false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The count a plan reports matches the blocks its row holds.
        EXPECT_EQ(CountPlannedBlocks(c.parts, 100000, c.minGap), c.counted);
        const MapRow row = PlanPlannedRow(c.parts, 100000, 616, c.minGap);
        ASSERT_EQ(row.size(), c.sectors.size());
        for (size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(uint64_t{row[i].record.SectorCount}, c.sectors[i]);
            EXPECT_EQ(row[i].record.PartitionType == 0, c.free[i]);
            // Each block is at least 15 pixels wide.
            EXPECT_GE(row[i].width, 15);
        }
        EXPECT_EQ(RowWidth(row), 616);
    }
}

TEST(PlannedRowPlan, PlannedBlocksCarryTheEntrysKindTypeAndUsedSectors)
{
    // Sectors 63 to 100062 are 100000 sectors, half used; the 63 in front are within minGap 100,
    // so no free block is shown.
    const MapRow row = PlanPlannedRow({Planned(63, 100062, 2, 0x10C)}, 100063, 616, 100);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].record.FileSystemType, 2u);
    EXPECT_EQ(row[0].record.PartitionType, 0x0C) << "the type id's low byte";
    EXPECT_EQ(uint64_t{row[0].record.UsedSectors}, 50000u);
    EXPECT_EQ(row[0].width, 616);
    const MapRow empty = PlanPlannedRow({}, 100000, 616, 0);
    // An empty plan shows the whole disk as one free block.
    ASSERT_EQ(empty.size(), 1u) << "a plan of nothing shows the disk free";
    EXPECT_EQ(empty[0].width, 616);
}

// The size as every page prints one: a 1,700 MiB disk is "1.66 GB", not "1GB".
TEST(DiskHeaderText, TheDiskNameAndItsSizeAsEveryPagePrintsThem)
{
    const struct {
        // Sizes count 512 bytes a sector: 262144 is 128 MiB, 2047 is 1023.5 KiB, and one short of
        // 2097152 stays in MB. 1700 MiB / 1024 gives 1.66 GB, 41943040 x 3/2 sectors is 30 GiB,
        // and 0 sectors shows in KB.
        unsigned long long number, sectors;
        const char* text;
    } cases[] = {
        {1, 262144, "Disk 1  128.00 MB"},
        {2, 2047, "Disk 2  1023.50 KB"},
        {3, 2097151, "Disk 3  1024.00 MB"},
        {4, 2097152, "Disk 4  1.00 GB"},
        {1, 1700ull * 2048, "Disk 1  1.66 GB"},
        {5, 41943040ull * 3 / 2, "Disk 5  30.00 GB"},
        {1, 0, "Disk 1  0.00 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskHeaderText(c.number, c.sectors), c.text);
}
