// Both information sectors of a FAT32 volume in memory, written from its table: the
// free count and the first free cluster, whatever the sectors said before; a volume
// that is no FAT32 one is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FatFsInfo.h"
#include "LittleEndian.h"

namespace {

// 64 reserved sectors (information sector 1, boot sector copy 6), two tables of 8
// sectors, 1 sector clusters: 1,000 clusters on 1,080 sectors.
struct MemoryFat32 {
    std::vector<unsigned char> bytes = std::vector<unsigned char>(1080 * 512, 0);
    MemoryFat32()
    {
        unsigned char* boot = bytes.data();
        StoreLE16(boot + 11, 512);
        boot[13] = 1;
        StoreLE16(boot + 14, 64);
        boot[16] = 2;
        StoreLE32(boot + 32, 1080);
        StoreLE32(boot + 36, 8);
        StoreLE16(boot + 48, 1);
        StoreLE16(boot + 50, 6);
        // A stale count and the hint 1 in both information sectors.
        for (const unsigned at : {1u, 7u}) {
            unsigned char* info = bytes.data() + at * 512;
            StoreLE32(info, 0x41615252);
            StoreLE32(info + 484, 0x61417272);
            StoreLE32(info + 488, 12345);
            StoreLE32(info + 492, 1);
            StoreLE32(info + 508, 0xAA550000);
        }
    }
    void Take(uint32_t cluster) { StoreLE32(bytes.data() + 64 * 512 + cluster * 4, 0x0FFFFFFF); }
    uint32_t At(unsigned sector, unsigned offset) const { return LoadLE32(bytes.data() + sector * 512 + offset); }
    FsInfoRewrite Rewrite()
    {
        return RewriteFat32FsInfo(
            bytes.data(),
            [this](unsigned char* out, uint64_t first, uint32_t count) {
                if ((first + count) * 512 > bytes.size())
                    return false;
                std::memcpy(out, bytes.data() + first * 512, count * 512);
                return true;
            },
            [this](const unsigned char* data, uint64_t first, uint32_t count) {
                std::memcpy(bytes.data() + first * 512, data, count * 512);
                return true;
            });
    }
};

TEST(FatFsInfo, BothInformationSectorsCountTheTableAsItIs)
{
    const struct {
        std::vector<uint32_t> taken;
        uint32_t free, next;
    } cases[] = {
        {{2}, 999, 3},
        {{2, 3, 4, 700}, 996, 5},
        {{}, 1000, 2},
    };
    for (const auto& c : cases) {
        MemoryFat32 v;
        for (const uint32_t cluster : c.taken)
            v.Take(cluster);
        // Entries past the last cluster (the table's padding) are no clusters.
        ASSERT_EQ(FsInfoRewrite::kWritten, v.Rewrite());
        for (const unsigned at : {1u, 7u}) {
            EXPECT_EQ(c.free, v.At(at, 488)) << at;
            EXPECT_EQ(c.next, v.At(at, 492)) << at;
            EXPECT_EQ(0x41615252u, v.At(at, 0));
        }
    }
    // Every cluster taken: nothing free, no hint.
    MemoryFat32 full;
    for (uint32_t cluster = 2; cluster < 1002; ++cluster)
        full.Take(cluster);
    ASSERT_EQ(FsInfoRewrite::kWritten, full.Rewrite());
    EXPECT_EQ(0u, full.At(1, 488));
    EXPECT_EQ(kFsInfoUnknown, full.At(7, 492));
}

TEST(FatFsInfo, AVolumeThatIsNoFat32OneIsLeftAlone)
{
    MemoryFat32 v;
    StoreLE16(v.bytes.data() + 22, 8); // a FAT16 table size
    EXPECT_EQ(FsInfoRewrite::kNotFat32, v.Rewrite());
    EXPECT_EQ(12345u, v.At(1, 488));
}

} // namespace
