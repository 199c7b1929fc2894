// FAT volumes laid from one disk-image file straight onto another of a new length,
// with their own cluster size, split ones, or laid out anew (larger clusters, or FAT32
// onto a FAT32 partition): the volume made by mkfs.fat and filled by mtools passes
// fsck.fat with its new length and the same files, or a length its FAT type cannot
// hold (or that cuts off a cluster in use) is refused with the target untouched. The
// target's system area holds other bytes before (as a used partition does): the new
// volume owes nothing to them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "CFatRelayout.h"
#include "CPartitionDevice.h"
#include "CommandOutput.h"
#include "FatTestVolumes.h"

namespace {
struct RelayoutCase {
    const char* what;
    int bits;
    int clusterSectors;
    uint64_t sectors;
    uint64_t wanted;
    uint64_t big;
    CFatRelayout::Outcome outcome;
    int newClusterSectors = 0; // 0: the volume's own
    uint64_t filler = 0;       // bytes in use before the files, freed again
    uint64_t volumeSectors = 0; // the volume's new length; 0: all of the wanted one
    bool fat32Asked = false;    // the target is a FAT32 partition
};

const RelayoutCase kCases[] = {
    {"FAT32 of 512-byte clusters grown: larger tables move the data area", 32, 1, 70000, 74000, 200000,
     CFatRelayout::kResized},
    {"FAT32 of 512-byte clusters shrunk: smaller tables", 32, 1, 72000, 68000, 200000, CFatRelayout::kResized},
    {"FAT32 of 2 KiB clusters grown a little", 32, 4, 300032, 305172, 1500000, CFatRelayout::kResized},
    {"FAT16 of 512-byte clusters grown, its root directory moved", 16, 1, 30000, 40000, 200000,
     CFatRelayout::kResized},
    {"FAT16 of 2 KiB clusters shrunk", 16, 4, 131072, 40000, 200000, CFatRelayout::kResized},
    {"FAT32 shrunk below the clusters FAT32 needs", 32, 1, 70000, 60000, 200000, CFatRelayout::kRefused},
    // 512-byte clusters hold FAT16 below 65,525 clusters: on more sectors than they
    // fill, the volume is laid out anew with larger ones and fills the partition.
    {"FAT16 grown past the clusters FAT16 holds: laid out anew with 1 KiB clusters", 16, 1, 60000, 70000, 200000,
     CFatRelayout::kResized, 2},
    {"FAT16 of 2 KiB clusters grown sixteenfold, its files far in: 16 KiB clusters", 16, 4, 131072, 2097152,
     1500000, CFatRelayout::kResized, 32, 12000000},
    {"FAT16 onto a FAT32 partition: laid out anew as FAT32", 16, 4, 131072, 300000, 1500000, CFatRelayout::kResized,
     0, 0, 0, true},
    {"FAT16 onto a FAT32 partition too small for FAT32: stays FAT16", 16, 4, 131072, 60000, 1500000,
     CFatRelayout::kResized, 0, 0, 0, true},
    {"FAT16 shrunk under a cluster in use", 16, 1, 30000, 20000, 13000000, CFatRelayout::kRefused},
    {"FAT16 of 2 KiB clusters shrunk below FAT16's count of them: 1 KiB clusters", 16, 4, 32768, 16065, 1500000,
     CFatRelayout::kResized, 2},
    {"FAT32 of 4 KiB clusters shrunk to a quarter: 1 KiB clusters", 32, 8, 600000, 150000, 3000000,
     CFatRelayout::kResized, 2},
    {"FAT16 of 2 KiB clusters shrunk to a cluster count no cluster size holds", 16, 4, 32768, 4000, 200000,
     CFatRelayout::kRefused},
    {"FAT16 of 2 KiB clusters shrunk close onto its data: 512-byte clusters", 16, 4, 32768, 8000, 3600000,
     CFatRelayout::kResized, 1},
    {"FAT16 shrunk past its files, which move to the front", 16, 1, 30000, 20000, 200000, CFatRelayout::kResized, 0,
     12000000},
    {"FAT16 of 2 KiB clusters split, its files moved to the front", 16, 4, 32768, 16065, 1500000,
     CFatRelayout::kResized, 2, 12000000},
    {"FAT32 shrunk past its files, which move to the front", 32, 1, 80000, 70000, 200000, CFatRelayout::kResized, 0,
     36000000},
    // Split clusters need larger tables: the data area starts later than it did, and
    // the files far into the volume move up before they move down.
    {"FAT32 of 2 KiB clusters shrunk past its files: 1 KiB clusters, larger tables", 32, 4, 300000, 200000, 200000,
     CFatRelayout::kResized, 2, 110000000},
    {"FAT32 of 2 KiB clusters shrunk past its files: 512-byte clusters, larger tables", 32, 4, 300000, 80000, 200000,
     CFatRelayout::kResized, 1, 45000000},
};

TEST(FatRelayout, VolumesKeepTheirClustersOnANewLength)
{
    const std::string folder = FatTestFolder();
    ASSERT_FALSE(folder.empty());
    const std::string source = folder + "/source.img", target = folder + "/target.img";
    setenv("RVD_DISK_IMAGES", (source + ":" + target).c_str(), 1);
    for (const RelayoutCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, std::system(("rm -f " + Quote(source) + " && truncate -s " + std::to_string(c.sectors * 512) +
                                  " " + Quote(source)).c_str()));
        ASSERT_TRUE(MakeVolume(source, c.bits, c.clusterSectors, c.sectors, c.big, c.filler));
        ASSERT_TRUE(MakeUsedTarget(target, c.wanted));
        const std::string before = CommandOutput("sha256sum < " + Quote(target));
        const std::string files = Hashes(source);
        ASSERT_EQ(files.find("e3b0c442"), std::string::npos) << "a file of the fixture is empty";

        CPartitionDevice from({0, 0, c.sectors}), to({1, 0, c.wanted});
        ASSERT_NE(from.Open(), 0);
        ASSERT_NE(to.Open(), 0);
        const CFatRelayout::Outcome outcome = CFatRelayout::Lay(from, to, c.wanted, c.fat32Asked);
        to.Close();
        EXPECT_EQ(outcome, c.outcome);
        if (outcome != c.outcome)
            continue;
        if (c.outcome != CFatRelayout::kResized) {
            EXPECT_EQ(CommandOutput("sha256sum < " + Quote(target)), before);
            continue;
        }
        int status = 0;
        const std::string fsck = CommandOutput("fsck.fat -n -v " + Quote(target) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << fsck;
        const uint64_t length = c.volumeSectors != 0 ? c.volumeSectors : c.wanted;
        EXPECT_NE(fsck.find(" " + std::to_string(length) + " sectors total"), std::string::npos) << fsck;
        const int clusterSectors = c.newClusterSectors != 0 ? c.newClusterSectors : c.clusterSectors;
        EXPECT_NE(fsck.find(" " + std::to_string(clusterSectors * 512) + " bytes per cluster"), std::string::npos)
            << fsck;
        EXPECT_EQ(Hashes(target), files);
        // FAT16 becomes FAT32 where FAT32 is asked for and holds the volume.
        const bool fat32 = c.bits == 32 || (c.fat32Asked && c.wanted >= 68544);
        EXPECT_EQ(CommandOutput("dd if=" + Quote(target) + " bs=1 skip=" + (fat32 ? "82" : "54") +
                                " count=5 status=none"),
                  fat32 ? "FAT32" : "FAT16");
        EXPECT_NE(CommandOutput("MTOOLS_SKIP_CHECK=1 mlabel -s -i " + Quote(target) + " ::").find("RELAID"),
                  std::string::npos);
    }
    std::system(("rm -rf " + Quote(folder)).c_str());
}

TEST(FatRelayout, WhatIsNoFatVolumeIsLeftAlone)
{
    const std::string folder = FatTestFolder();
    ASSERT_FALSE(folder.empty());
    const std::string source = folder + "/source.img", target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("seq 1 400000 | head -c 2097152 > " + Quote(source)).c_str()));
    ASSERT_TRUE(MakeUsedTarget(target, 8192));
    const std::string before = CommandOutput("sha256sum < " + Quote(target));
    setenv("RVD_DISK_IMAGES", (source + ":" + target).c_str(), 1);
    CPartitionDevice from({0, 0, 4096}), to({1, 0, 8192});
    ASSERT_NE(from.Open(), 0);
    ASSERT_NE(to.Open(), 0);
    EXPECT_EQ(CFatRelayout::Lay(from, to, 8192), CFatRelayout::kNotFat);
    to.Close();
    EXPECT_EQ(CommandOutput("sha256sum < " + Quote(target)), before);
    std::system(("rm -rf " + Quote(folder)).c_str());
}
} // namespace
