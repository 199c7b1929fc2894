// FAT volumes a few sectors shorter than their partitions, as mkfs.fat leaves them
// (it ends a volume on a track), restored onto a partition of that size: their own
// clusters and FAT type still suit it, so they grow in place without the FAT copier,
// which an engine without it (the Windows build ships none) shows. Each restored
// volume passes fsck.fat -n, fills the partition with its own cluster size, holds the
// original's files, and its boot sector counts the hidden sectors as the restore of
// any other size writes them: the volume's own unless the target asks for its start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CRestore.h"
#include "CommandOutput.h"
#include "FixtureImage.h"
#include "IBrasketModule.h"
#include "RestoreFixture.h"

namespace restore_fat_near_size {

// The target partition starts elsewhere than either source volume, so that the two
// ways of counting hidden sectors differ.
constexpr uint64_t kTargetStart = 6144;

struct NearSizeSource {
    std::string disk;
    std::wstring set;
};

const NearSizeSource& NearSizeSet()
{
    static const NearSizeSource source = [] {
        NearSizeSource s;
        s.disk = MakeFixtureImage("restore/fat-near-size-disk.sh", "restore-fat-near-size-disk.img");
        EXPECT_FALSE(s.disk.empty());
        const std::string folder = MakeWorkFolder("restore-fat-near-size-set");
        setenv(CDiskMap::kImagesVariable, s.disk.c_str(), 1);
        BackupRequest request;
        request.imagePath = Wide(folder + "/set.rvd");
        request.partitions = {1, 2};
        EXPECT_EQ(0u, RunBackup(request).last.Result);
        const std::vector<std::string> files = FilesIn(folder);
        if (!files.empty())
            s.set = Wide(folder + "/" + files.front());
        return s;
    }();
    return source;
}

IBrasketModule* NearSizeNoFatCopier() { return nullptr; }

uint64_t NearSizeFsckNumber(const std::string& fsck, const std::string& what)
{
    std::smatch m;
    return std::regex_search(fsck, m, std::regex("(\\d+) " + what)) ? std::stoull(m[1]) : 0;
}

uint32_t HiddenSectorsAt(const std::string& path, uint64_t sector)
{
    return static_cast<uint32_t>(
        std::stoul(CommandOutput("od -A n -t u4 -j " + std::to_string(sector * 512 + 28) + " -N 4 '" + path + "'")));
}

TEST(RestoreFatNearSize, AVolumeAFewSectorsShortOfItsPartitionGrowsInPlaceWithoutTheFatCopier)
{
    const NearSizeSource& source = NearSizeSet();
    ASSERT_FALSE(source.set.empty());
    const struct {
        const char* what;
        uint64_t from, volumeSectors, partitionSectors;
        uint32_t clusterBytes;
        bool fat32;
        bool fatCopier;
        uint8_t patchHidden;
    } cases[] = {
        {"FAT16 of 2,097,144 sectors, no FAT copier", 2048, 2097144, 2097152, 16384, false, false, 0},
        {"FAT16 of 2,097,144 sectors, the FAT copier at hand", 2048, 2097144, 2097152, 16384, false, true, 0},
        {"FAT32 of 409,563 sectors, no FAT copier, the target's start asked for", 2099200, 409563, 409600, 512, true,
         false, 1},
    };
    const std::string folder = MakeWorkFolder("restore-fat-near-size");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = folder + "/target.img";
        ASSERT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s " +
                                  std::to_string((kTargetStart + c.partitionSectors + 2048) * 512) + " '" + target +
                                  "' && printf 'label: dos\\n1 : start=" + std::to_string(kTargetStart) + ", size=" +
                                  std::to_string(c.partitionSectors) + ", type=" + (c.fat32 ? "c" : "6") +
                                  "\\n' | sfdisk --quiet '" + target + "' >/dev/null 2>&1")
                                     .c_str()));
        setenv(CDiskMap::kImagesVariable, (source.disk + ":" + target).c_str(), 1);
        RestoreServices services = DefaultRestoreServices();
        if (!c.fatCopier)
            services.openFatCopier = NearSizeNoFatCopier;
        RestoreEngine engine(new CRestore(services));
        std::wstring path = source.set;
        unsigned long count = 0;
        _KS_VERSION version{};
        ASSERT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
        ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
        _KS_VOLUME volumes[2]{};
        ASSERT_EQ(0u, engine->GetImgVolumes(volumes, 2, &count, &version));
        _KS_VOLUME volume = volumes[0].PartitionStart == c.from ? volumes[0] : volumes[1];
        ASSERT_EQ(volume.PartitionStart, c.from);
        ASSERT_EQ(volume.TotalSectors, c.volumeSectors);
        _KS_RESTORE_TARGET place = TargetOf({kTargetStart, c.partitionSectors});
        place.PatchHiddenSectors = c.patchHidden;
        ASSERT_EQ(0u, engine->AddRestore(&volume, &place, 0));
        const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;

        const std::string restored = CutSectorsOf(target, kTargetStart, c.partitionSectors, folder + "/restored");
        const std::string original = CutSectorsOf(source.disk, c.from, c.volumeSectors, folder + "/original");
        int status = 0;
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << fsck;
        EXPECT_NE(fsck.find(c.fat32 ? "32 bit entries" : "16 bit entries"), std::string::npos) << fsck;
        EXPECT_EQ(NearSizeFsckNumber(fsck, "sectors total"), c.partitionSectors) << fsck;
        EXPECT_EQ(NearSizeFsckNumber(fsck, "bytes per cluster"), c.clusterBytes) << fsck;
        EXPECT_EQ(HiddenSectorsAt(restored, 0), c.patchHidden != 0 ? kTargetStart : c.from);
        ExpectSameFat(restored, original, folder);
        std::system(("rm -f '" + restored + "' '" + original + "' '" + target + "'").c_str());
    }
}

} // namespace restore_fat_near_size
