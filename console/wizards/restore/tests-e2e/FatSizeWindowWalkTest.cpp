// FAT16 and FAT32 volumes (2 KiB and 512-byte clusters, files far into the volume
// between runs of freed clusters) restored through the command channel and the real
// restore engine onto partitions from the lower bound the partition edit page computes
// (EditPartitionArithmetic::MinimumSectors) up to the source's size: each restore
// succeeds, passes fsck.fat -n and holds every file with its long name, attributes and
// bytes; none is refused by the FAT copier. (The page itself, with typed sizes, its
// arrows and a FAT16-to-FAT32 change, is walked by FatEditPageWalk.) A FAT16 volume whose cluster size cannot stay on a much larger
// partition is restored too, laid out anew with larger clusters to fill it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BackupRunner.h"
#include "ChannelFixture.h"
#include "CommandOutput.h"
#include "EditPartitionArithmetic.h"
#include "FixtureImage.h"
#include "WalkSupport.h"

namespace {

constexpr uint64_t kTargetStart = 2048;
constexpr uint64_t kPageNtfsMinimum = 16065;

// The fixture's volumes, by their place in the disk enumeration's list (the free space
// before the first partition comes first).
struct WindowDisk {
    std::string path;
    FixturePartition fat32{2048, 300000, 1}, fat16{302048, 131072, 2}, fat16Small{433120, 40000, 3},
        fat16OneTable{473120, 409600, 4};
};

class FatSizeWindowWalk : public ::testing::Test {
protected:
    WindowDisk disk;
    std::string folder;
    std::wstring set;
    std::vector<_KS_VOLUME> volumes;

    void SetUp() override
    {
        disk.path = MakeFixtureImage("restore/fat-size-window-disk.sh", "restore-fat-size-window-disk.img");
        ASSERT_FALSE(disk.path.empty());
        folder = MakeWorkFolder("restore-fat-size-window");
        NameDisks({disk.path});
        BackupRequest request;
        request.imagePath = Wide(folder + "/set.rvd");
        request.partitions = {disk.fat32.index, disk.fat16.index, disk.fat16Small.index, disk.fat16OneTable.index};
        ASSERT_EQ(0u, RunBackup(request).last.Result);
        set = Wide(folder + "/" + FilesIn(folder).front());
        Tasque tasque = NewTasque();
        volumes = OpenSetForRestore(*tasque, set).volumes;
        ASSERT_EQ(volumes.size(), 4u);
    }

    const _KS_VOLUME& VolumeFrom(const FixturePartition& p) const
    {
        for (const _KS_VOLUME& v : volumes)
            if (v.PartitionStart == p.start)
                return v;
        ADD_FAILURE() << "no volume from sector " << p.start;
        return volumes.front();
    }

    // A fresh disk with one partition of sectors sectors at kTargetStart, named as disk 1;
    // the volume restored onto it through the command channel. The run's result.
    unsigned long RestoreOnto(const _KS_VOLUME& volume, uint64_t sectors, const std::string& target)
    {
        const std::string type = volume.FileSystem == KS_FS_FAT32 ? "c" : "6";
        EXPECT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s 460M '" + target +
                                  "' && printf 'label: dos\\n1 : start=" + std::to_string(kTargetStart) +
                                  ", size=" + std::to_string(sectors) + ", type=" + type + "\\n' | sfdisk --quiet '" +
                                  target + "' >/dev/null 2>&1")
                                     .c_str()));
        NameDisks({disk.path, target});
        Tasque tasque = NewTasque();
        OpenSetForRestore(*tasque, set);
        _KS_VOLUME source = volume;
        const _RESTORE_INFO item = RestoreItemFor({kTargetStart, sectors}, volume.FileSystem);
        const unsigned long queued = tasque->AddRestore(&source, &item, 0);
        if (queued != 0)
            return queued;
        return FollowRunToEnd(*tasque).Result;
    }

    struct Original {
        std::string path;
        std::string files; // FatFilesDigest
    };
    Original OriginalOf(const FixturePartition& from)
    {
        Original o{CutSectors(disk.path, from.start, from.sectors, folder + "/original"), ""};
        o.files = FatFilesDigest(o.path);
        EXPECT_NE(o.files.find("::/"), std::string::npos);
        return o;
    }

    // The restored volume passes fsck.fat -n, is volumeSectors long and holds the
    // original's files with their names, attributes and bytes.
    void ExpectRestored(const std::string& target, const Original& original, uint64_t sectors, uint64_t volumeSectors)
    {
        const std::string restored = CutSectors(target, kTargetStart, sectors, folder + "/restored");
        int status = 0;
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << fsck;
        EXPECT_NE(fsck.find(" " + std::to_string(volumeSectors) + " sectors total"), std::string::npos) << fsck;
        EXPECT_EQ(FatFilesDigest(restored), original.files);
    }
};

TEST_F(FatSizeWindowWalk, EverySizeFromThePagesLowerBoundUpIsRestored)
{
    const std::string target = folder + "/target.img";
    const struct {
        const char* what;
        const FixturePartition* from;
        std::vector<uint64_t> sizes; // between the page's lower bound and the source's size;
                                     // none given: two steps between them
    } rows[] = {
        // Once refused by the copier at these (and at 80,000 and 160,000): split clusters
        // grew its tables.
        {"FAT32, 2 KiB clusters", &disk.fat32, {100000, 120000, 150000, 200000}},
        {"FAT16, 2 KiB clusters", &disk.fat16, {}},
        {"FAT16, 512-byte clusters", &disk.fat16Small, {}},
    };
    for (const auto& row : rows) {
        const _KS_VOLUME& volume = VolumeFrom(*row.from);
        const uint64_t lower = EditPartitionArithmetic::MinimumSectors(volume, kPageNtfsMinimum);
        ASSERT_LT(lower, volume.TotalSectors) << row.what;
        std::vector<uint64_t> sizes = {lower};
        sizes.insert(sizes.end(), row.sizes.begin(), row.sizes.end());
        for (uint64_t step = 1; row.sizes.empty() && step < 3; ++step)
            sizes.push_back(lower + (volume.TotalSectors - 1 - lower) * step / 3);
        sizes.push_back(volume.TotalSectors - 1);
        const Original original = OriginalOf(*row.from);
        for (const uint64_t sectors : sizes) {
            SCOPED_TRACE(std::string(row.what) + " onto " + std::to_string(sectors) + " sectors, the page's lower bound " +
                         std::to_string(lower));
            ASSERT_GE(sectors, lower);
            const unsigned long result = RestoreOnto(volume, sectors, target);
            EXPECT_EQ(result, 0u) << std::hex << result;
            if (result == 0)
                ExpectRestored(target, original, sectors, sectors);
        }
    }
}

// 8 sectors a cluster on 901,123 sectors would be more clusters than FAT16 holds: the
// volume is laid out anew with 16 and fills the partition.
TEST_F(FatSizeWindowWalk, AFat16VolumeGrowsOntoAPartitionLargerThanItsClustersAllow)
{
    const std::string target = folder + "/target.img";
    const _KS_VOLUME& volume = VolumeFrom(disk.fat16OneTable);
    ASSERT_EQ(volume.NumberOfFats, 1u);
    ASSERT_EQ(volume.SectorsPerCluster, 8u);
    const unsigned long result = RestoreOnto(volume, 901123, target);
    ASSERT_EQ(result, 0u) << std::hex << result;
    const std::string restored = CutSectors(target, kTargetStart, 901123, folder + "/restored");
    const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
    EXPECT_NE(fsck.find("8192 bytes per cluster"), std::string::npos) << fsck;
    ExpectRestored(target, OriginalOf(disk.fat16OneTable), 901123, 901123);
}

} // namespace
