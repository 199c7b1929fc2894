// The FAT copier's whole run through its module interface, from a source device onto a
// partition of a disk-image file: its percent rises while the clusters are copied and
// the run ends at 100 with a volume that passes fsck.fat and holds the source's files;
// a cancel stops it with the cancel answer and the partition's first sector zeroed, so
// no half-written volume looks whole; a source that holds no FAT volume is refused with
// the partition as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CBrasketModule.h"
#include "CPartitionDevice.h"
#include "CommandOutput.h"
#include "FatTestVolumes.h"
#include "LittleEndian.h"

namespace {
constexpr uint64_t kCopyStart = 2048;

// What the copier told its caller; from the percent given, it answers each cancel poll
// with the cancel answer.
struct CopyWatch {
    std::vector<unsigned long> percents;
    bool done = false;
    unsigned long cancelFrom = 1000;
};

unsigned long Watch(void* context, unsigned long kind, unsigned long value, unsigned long)
{
    auto* watch = static_cast<CopyWatch*>(context);
    if (kind == KS_OPERATE_PERCENT)
        watch->percents.push_back(value);
    if (kind == KS_OPERATE_DONE)
        watch->done = true;
    const bool cancel = !watch->percents.empty() && watch->percents.back() >= watch->cancelFrom;
    return kind == KS_OPERATE_CANCEL_POLL && cancel ? static_cast<unsigned long>(KS_OPERATE_CANCELLED) : 0ul;
}

struct CopyRun {
    unsigned long result = 0;
    CopyWatch watch;
};

// The volume of sourceSectors at the start of source (disk 0) onto the partition of
// targetSectors at kCopyStart of target (disk 1), every cluster counted in use.
CopyRun CopyOnto(uint64_t sourceSectors, uint64_t targetSectors, unsigned long cancelFrom = 1000)
{
    CopyRun run;
    run.watch.cancelFrom = cancelFrom;
    CPartitionDevice device({0, 0, sourceSectors});
    EXPECT_NE(device.Open(), 0);
    unsigned char boot[512] = {};
    device.ReadSector(boot, 0, 1);
    const uint32_t clusterSectors = boot[13] != 0 ? boot[13] : 1;
    const uint32_t fatSectors = LoadLE16(boot + 22) != 0 ? LoadLE16(boot + 22) : LoadLE32(boot + 36);
    const uint64_t dataStart = uint64_t(LoadLE16(boot + 14)) + uint64_t(boot[16]) * fatSectors +
                               (uint64_t(LoadLE16(boot + 17)) * 32 + 511) / 512;
    const std::vector<uint8_t> bitmap(sourceSectors / clusterSectors / 8 + 1, 0xFF);
    const KSVolumeSource source{&device, bitmap.data(), bitmap.size(), clusterSectors, dataStart, sourceSectors};
    const KSPartitionPlace place{1, kCopyStart, targetSectors};
    const KSFatCopyBlock block{place, place, 0, 0, kCopyStart, sourceSectors, Watch, &run.watch};
    CBrasketModule copier;
    run.result = copier.CopyFatVolume(&block, &source);
    return run;
}

std::string Partition(const std::string& disk, uint64_t sectors, const std::string& out)
{
    std::system(("dd if=" + Quote(disk) + " of=" + Quote(out) + " bs=512 skip=" + std::to_string(kCopyStart) +
                 " count=" + std::to_string(sectors) + " status=none").c_str());
    return out;
}

class BrasketCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = FatTestFolder();
        ASSERT_FALSE(folder_.empty());
        source_ = folder_ + "/source.img";
        target_ = folder_ + "/target.img";
        setenv("RVD_DISK_IMAGES", (source_ + ":" + target_).c_str(), 1);
    }
    void TearDown() override { std::system(("rm -rf " + Quote(folder_)).c_str()); }

    std::string folder_, source_, target_;
};

TEST_F(BrasketCopy, TheRunRisesToItsEndWithAVolumeThatPassesItsChecks)
{
    const uint64_t sectors = 300000, wanted = 200000;
    ASSERT_EQ(0, std::system(("truncate -s " + std::to_string(sectors * 512) + " " + Quote(source_)).c_str()));
    ASSERT_TRUE(MakeVolume(source_, 32, 4, sectors, 3000000, 0));
    ASSERT_TRUE(MakeUsedTarget(target_, kCopyStart + wanted));
    const CopyRun run = CopyOnto(sectors, wanted);
    ASSERT_EQ(run.result, 0u);
    EXPECT_TRUE(run.watch.done);
    ASSERT_FALSE(run.watch.percents.empty());
    EXPECT_EQ(run.watch.percents.back(), 100u);
    for (size_t i = 1; i < run.watch.percents.size(); ++i)
        EXPECT_GE(run.watch.percents[i], run.watch.percents[i - 1]);
    const std::string volume = Partition(target_, wanted, folder_ + "/restored.img");
    int status = 0;
    const std::string fsck = CommandOutput("fsck.fat -n -v " + Quote(volume) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << fsck;
    EXPECT_NE(fsck.find(" " + std::to_string(wanted) + " sectors total"), std::string::npos) << fsck;
    EXPECT_EQ(Hashes(volume), Hashes(source_));
    std::vector<unsigned char> boot(512);
    FILE* file = std::fopen(volume.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fread(boot.data(), 1, boot.size(), file), boot.size());
    std::fclose(file);
    EXPECT_EQ(LoadLE32(boot.data() + 28), kCopyStart) << "the hidden sectors name the partition's start";
}

TEST_F(BrasketCopy, ACancelStopsTheRunWithThePartitionsFirstSectorZeroed)
{
    const uint64_t sectors = 300000;
    ASSERT_EQ(0, std::system(("truncate -s " + std::to_string(sectors * 512) + " " + Quote(source_)).c_str()));
    ASSERT_TRUE(MakeVolume(source_, 32, 4, sectors, 3000000, 0));
    for (const uint64_t wanted : {sectors, uint64_t(200000), uint64_t(400000)}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(MakeUsedTarget(target_, kCopyStart + wanted));
        const CopyRun run = CopyOnto(sectors, wanted, 1);
        EXPECT_EQ(run.result, static_cast<unsigned long>(BRASKET_CANCELLED));
        EXPECT_FALSE(run.watch.done);
        EXPECT_EQ(CommandOutput("dd if=" + Quote(target_) + " bs=512 skip=" + std::to_string(kCopyStart) +
                                " count=1 status=none | tr -d '\\000' | wc -c"),
                  "0\n");
    }
}

TEST_F(BrasketCopy, ASourceThatHoldsNoFatVolumeIsRefusedWithThePartitionAsItWas)
{
    ASSERT_EQ(0, std::system(("seq 1 400000 | head -c 2097152 > " + Quote(source_)).c_str()));
    ASSERT_TRUE(MakeUsedTarget(target_, kCopyStart + 8192));
    const std::string before = CommandOutput("sha256sum < " + Quote(target_));
    const CopyRun run = CopyOnto(4096, 8192);
    EXPECT_EQ(run.result, static_cast<unsigned long>(BRASKET_NOT_FAT));
    EXPECT_EQ(CommandOutput("sha256sum < " + Quote(target_)), before);
}
} // namespace
