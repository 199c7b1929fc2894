/*
 * Pins the partition rules with table-driven gtest cases: each row holds inputs and the expected
 * output, and each loop streams the inputs into the failure message so a failing row can be told
 * apart. The cases cover which type id a restored partition keeps or gets, which ids and file
 * system names are known, cluster size rounding, which FAT variant fits a size, neighbour lookup
 * on a fake disk, and the byte sizes of four records. Only the neighbour test builds state; the
 * other tests call free functions directly.
 */
#include <gtest/gtest.h>

#include "FakeDeviceTree.h"
#include "PartitionRules.h"
#include "layout/MoveResizeDlgInfo.h"
#include "layout/MoveResizeManagerParam.h"
#include "layout/MoveResizeOperationParam.h"
#include "layout/TagRSPartitionInfo.h"

namespace {
TEST(PartitionRulesTest, ARestoredVolumeKeepsItsSourceTypeIdWhereItStillNamesItsFileSystem)
{
    // kind is the file system written to the volume and source is the source partition's type id;
    // a kept of 0 is what the function returns when it keeps no id.
    struct Case {
        unsigned kind, source, kept;
    };
    const Case cases[] = {
        // FAT32 keeps each of its own ids, LBA and hidden forms too.
        {FILE_SYSTEM_FAT32, 0x0C, 0x0C}, {FILE_SYSTEM_FAT32, 0x0B, 0x0B}, {FILE_SYSTEM_FAT32, 0x1C, 0x1C},
        {FILE_SYSTEM_FAT32, 0x1B, 0x1B},
        // A FAT16 source grown into FAT32: the device manager's FAT32 id.
        {FILE_SYSTEM_FAT32, 0x06, 0}, {FILE_SYSTEM_FAT32, 0x0E, 0},
        // The device manager knows these file systems' ids.
        {FILE_SYSTEM_FAT16, 0x0C, 0}, {FILE_SYSTEM_NTFS, 0x07, 0}, {FILE_SYSTEM_FAT12, 0x01, 0},
        // It cannot choose these: the source's id stays whatever it is.
        {FILE_SYSTEM_OTHER, 0x83, 0x83}, {FILE_SYSTEM_BITLOCKER, 0x07, 0x07}, {FILE_SYSTEM_FOREIGN10, 0xA5, 0xA5},
        {FILE_SYSTEM_FOREIGN8, 0x82, 0x82}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, SourceTypeIdToKeep(c.kind, c.source)) << c.kind << "/" << std::hex << c.source;
}

TEST(PartitionRulesTest, ARestoredPartitionsTypeIdNamesTheFileSystemWrittenOntoIt)
{
    // made is the id made for the new partition and type the id expected on it. Traced: {FAT16,
    // 0x04, 0x06, 65536} expects 0x06, since at 65,536 sectors the 32-bit form replaces the
    // source's 0x04, while {FAT32, 0x06, 0x0B} expects the made 0x0B because a FAT16 source id is
    // not kept for FAT32, as the test above asserts.
    struct Case {
        unsigned kind, source, made;
        unsigned long long sectors;
        unsigned type;
    };
    const Case cases[] = {
        // FAT16 by its size: the 16-bit sector count below 65,536 sectors, the 32-bit above.
        {FILE_SYSTEM_FAT16, 0x06, 0x06, 32768, 0x04}, {FILE_SYSTEM_FAT16, 0x06, 0x06, 65535, 0x04},
        {FILE_SYSTEM_FAT16, 0x04, 0x06, 65536, 0x06}, {FILE_SYSTEM_FAT16, 0x06, 0x06, 4000000, 0x06},
        // The LBA form where the source chose it or the partition lies past what CHS reaches.
        {FILE_SYSTEM_FAT16, 0x0E, 0x06, 32768, 0x0E}, {FILE_SYSTEM_FAT16, 0x06, 0x0E, 32768, 0x0E},
        // FAT12 only where a FAT12 volume is written; FAT32 keeps the source's form.
        {FILE_SYSTEM_FAT12, 0x01, 0x01, 8000, 0x01}, {FILE_SYSTEM_FAT32, 0x0C, 0x0B, 9000000, 0x0C},
        {FILE_SYSTEM_FAT32, 0x06, 0x0B, 9000000, 0x0B}, {FILE_SYSTEM_NTFS, 0x07, 0x07, 32768, 0x07},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, RestoredPartitionTypeId(c.kind, c.source, c.made, c.sectors))
            << c.kind << "/" << std::hex << c.source << "/" << c.made << "/" << std::dec << c.sectors;
}

TEST(PartitionRulesTest, SupportedTypeIdsAndNames)
{
    // IsSurportPartitionType must accept every id in this list and reject every id in the next.
    for (int id : {0x01, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0E, 0x11, 0x14, 0x16, 0x17, 0x1B, 0x1C, 0x1E})
        EXPECT_TRUE(IsSurportPartitionType(id)) << id;
    for (int id : {0x00, 0x0F, 0x12, 31, 0x83, 0x1F})
        EXPECT_FALSE(IsSurportPartitionType(id)) << id;

    struct Case { int fs; int type; const char* name; };
    // The name depends on the type id as well as the file system: file system 7 reads Unformatted
    // with id 0x07 but Other with 0x83, while 6 with 0x83 reads Unformatted.
    const Case cases[] = {{0, 6, "FAT12"}, {1, 6, "FAT16"}, {2, 0x0B, "FAT32"}, {3, 7, "NTFS"}, {4, 0, "Other"},
                          {6, 0x83, "Unformatted"}, {7, 0x07, "Unformatted"}, {7, 0x83, "Other"},
                          {9, 7, "Other(BitLocker Encrypted)"}, {10, 7, "Other"}, {11, 7, "Unformatted"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, GetFileSystem(static_cast<enumFILE_SYSTEM_TYPE>(c.fs), c.type)) << c.fs << "/" << c.type;

    // Pairs of volume type and expected file system type: 1 to 6 shift down by one, 7 to 9 map to
    // 8 to 10, and both 0 and the unknown 42 fall back to 7.
    const int volumeMap[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 8}, {8, 9}, {9, 10}, {0, 7}, {42, 7}};
    for (auto& m : volumeMap)
        EXPECT_EQ(m[1], GetFileSysTypeFromVoltype(static_cast<unsigned short>(m[0]))) << m[0];

    // text starts non-empty so the unknown interface value 9 is shown to clear it.
    std::string text = "x";
    GetDiskInterfaceType(INTERFACE_TYPE_USB, text);
    EXPECT_EQ("USB Device", text);
    GetDiskInterfaceType(static_cast<_Interface_Type>(9), text);
    EXPECT_EQ("", text);
    EXPECT_FALSE(IsOfflineDisk(3, nullptr));
}

TEST(PartitionRulesTest, ClusterSizeMatching)
{
    // GetMatchingClusterSize rounds up to a power of two, 0 giving 1 and 33 giving 64, but 129
    // comes back unchanged; GetMatchingMaxClusterSize rounds down and caps at 128, so 127 gives 64
    // and 513 gives 128.
    const long up[][2] = {{0, 1}, {1, 1}, {3, 4}, {33, 64}, {128, 128}, {129, 129}};
    for (auto& c : up)
        EXPECT_EQ(c[1], GetMatchingClusterSize(c[0])) << c[0];
    const long down[][2] = {{1, 1}, {2, 2}, {9, 8}, {513, 128}, {127, 64}};
    for (auto& c : down)
        EXPECT_EQ(c[1], GetMatchingMaxClusterSize(c[0])) << c[0];

    struct Case { long long sectors; enumFILE_SYSTEM_TYPE fs; unsigned long min, max; };
    const Case cases[] = {{2097152, FILE_SYSTEM_FAT16, 64, 128}, {5040, FILE_SYSTEM_FAT12, 2, 8},
                          {1024000, FILE_SYSTEM_FAT32, 1, 8}};
    for (const Case& c : cases) {
        // Both outputs start at 0, so an output the function never writes fails its comparison.
        unsigned long minimum = 0, maximum = 0;
        GetFatMinAndMaxClusterSize(c.sectors, c.fs, minimum, maximum);
        EXPECT_EQ(c.min, minimum) << c.sectors;
        EXPECT_EQ(c.max, maximum) << c.sectors;
    }
}

TEST(PartitionRulesTest, FitFileSystemFollowsTheSizeWindows)
{
    struct Case { enumFILE_SYSTEM_TYPE from; unsigned long long sectors; bool growing; enumFILE_SYSTEM_TYPE to; };
    // Growing steps up a variant past the top of the current window and shrinking steps down below
    // its bottom: FAT12 at 32257 grows into FAT16, FAT32 at 68543 shrinks into FAT16, FAT32 at
    // 20000 goes straight to FAT12, and NTFS stays NTFS.
    const Case cases[] = {
        {FILE_SYSTEM_FAT12, 32256, true, FILE_SYSTEM_FAT12},  {FILE_SYSTEM_FAT12, 32257, true, FILE_SYSTEM_FAT16},
        {FILE_SYSTEM_FAT16, 8386927, true, FILE_SYSTEM_FAT16}, {FILE_SYSTEM_FAT12, 8386928, true, FILE_SYSTEM_FAT32},
        {FILE_SYSTEM_FAT32, 68544, false, FILE_SYSTEM_FAT32},  {FILE_SYSTEM_FAT32, 68543, false, FILE_SYSTEM_FAT16},
        {FILE_SYSTEM_FAT16, 33264, false, FILE_SYSTEM_FAT16},  {FILE_SYSTEM_FAT16, 33263, false, FILE_SYSTEM_FAT12},
        {FILE_SYSTEM_FAT32, 20000, false, FILE_SYSTEM_FAT12},  {FILE_SYSTEM_NTFS, 10, false, FILE_SYSTEM_NTFS},
    };
    for (const Case& c : cases) {
        const enumFILE_SYSTEM_TYPE got = GetFitFileSystem(c.from, c.sectors, c.growing);
        EXPECT_EQ(c.to, got) << c.from << " at " << c.sectors;
        // Whatever variant comes out can live at that size.
        enumFILE_SYSTEM_TYPE check = got;
        // The fit check is skipped for results after FAT32 in the enum, below 5040 sectors, and
        // from 32257 to 33263 sectors; it works on a copy, so got stays as it was.
        if (got <= FILE_SYSTEM_FAT32 && c.sectors >= 5040 && !(c.sectors > 32256 && c.sectors < 33264)) {
            EXPECT_TRUE(IfNewPartitionSizeSurrportFileSystem(c.sectors, check)) << c.sectors;
        }
    }
    struct Window { enumFILE_SYSTEM_TYPE fs; unsigned long long sectors; bool ok; };
    // Window edges: FAT12 holds at 5040 but not at 5039 or 32257, FAT16 holds at 8386928 but not
    // one more, FAT32 fails at 68543, NTFS needs 16065, and OTHER passes even at 0.
    const Window windows[] = {{FILE_SYSTEM_FAT12, 5039, false}, {FILE_SYSTEM_FAT12, 5040, true},
                              {FILE_SYSTEM_FAT12, 32257, false}, {FILE_SYSTEM_FAT16, 8386928, true},
                              {FILE_SYSTEM_FAT16, 8386929, false}, {FILE_SYSTEM_FAT32, 68543, false},
                              {FILE_SYSTEM_NTFS, 16064, false}, {FILE_SYSTEM_NTFS, 16065, true},
                              {FILE_SYSTEM_OTHER, 0, true}};
    for (const Window& w : windows) {
        enumFILE_SYSTEM_TYPE fs = w.fs;
        EXPECT_EQ(w.ok, IfNewPartitionSizeSurrportFileSystem(w.sectors, fs)) << w.fs << " at " << w.sectors;
    }
}

TEST(PartitionRulesTest, NeighboursAndFirstLogical)
{
    // A 2,000,000-sector fake disk holding free space at 0, a logical partition at 16128 and a
    // second at 200000; the same record is reused with only its start moved.
    FakeDisk disk(2000000);
    FakePartitionData freeSpace;
    freeSpace.start = 0; freeSpace.count = 16065;
    FakePartitionData logical;
    logical.start = 16128; logical.count = 100000; logical.primary = false; logical.type = 6; logical.hidden = 63;
    FakePartition* gap = disk.Add(freeSpace);
    FakePartition* first = disk.Add(logical);
    logical.start = 200000;
    FakePartition* second = disk.Add(logical);

    EXPECT_TRUE(IsFirstAndLogicalPartition(first));
    EXPECT_FALSE(IsFirstAndLogicalPartition(second));
    // 0x1 is a marker no real item has, so each assertion shows that the call wrote the pointer.
    IManagerItem* previous = reinterpret_cast<IManagerItem*>(0x1);
    IManagerItem* next = reinterpret_cast<IManagerItem*>(0x1);
    FindPreAndNextItem(&previous, &next, first);
    EXPECT_EQ(static_cast<IManagerItem*>(gap), previous);
    EXPECT_EQ(static_cast<IManagerItem*>(second), next);
    previous = nullptr;
    FindPreAndNextItem(&previous, &next, second);
    EXPECT_EQ(static_cast<IManagerItem*>(first), previous);
    EXPECT_EQ(nullptr, next);
    IManagerItem* untouched = reinterpret_cast<IManagerItem*>(0x1);
    // The free space at sector 0 has nothing before it, and previous keeps the marker rather than
    // turning null, whereas next for the last partition does come back null.
    FindPreAndNextItem(&untouched, &next, gap);
    EXPECT_EQ(reinterpret_cast<IManagerItem*>(0x1), untouched);

    disk.diskType = DISK_TYPE_GPT;
    EXPECT_TRUE(IsGPT(&disk));
    EXPECT_FALSE(IsDynamic(&disk));
    disk.bad = true;
    EXPECT_TRUE(IsBadDisk(&disk));
}

TEST(PartitionRulesTest, RecordsKeepTheirLayout)
{
    // The records' byte sizes are pinned, so adding, removing or resizing a field fails here.
    EXPECT_EQ(40u, sizeof(MOVERESIZ_DLG_INFO));
    EXPECT_EQ(80u, sizeof(MOVERESIZE_MANAGER_PARAM));
    EXPECT_EQ(28u, sizeof(MOVE_RESIZE_OPERATION_PARAM));
    EXPECT_EQ(1096u, sizeof(TagRSPartitionInfo));
}
}  // namespace
