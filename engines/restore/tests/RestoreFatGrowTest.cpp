// FAT16 volumes of every cluster size the file system allows (512 bytes to 64 KiB),
// backed up by the backup engine and restored through the restore engine onto
// partitions larger than their own clusters fill, onto FAT32 partitions and onto
// smaller ones. Each restored volume passes fsck.fat -n, holds every file of the
// original (mtools) and fills its partition; a FAT16 volume of 64 KiB clusters, whose
// tables mkfs.fat pads far past what its clusters need, is backed up by its file
// system, not sector by sector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CLogWriter.h"
#include "CommandOutput.h"
#include "FixtureImage.h"
#include "KSResult.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"

namespace restore_fat_grow {
constexpr uint64_t kStart = 2048;
constexpr uint64_t kFat16Largest = 8386928;

// A fixture disk of four FAT16 volumes and the set of all four.
struct GrowSource {
    const char* script;
    const char* name;
    std::vector<FixturePartition> parts;
    std::string path;
    std::wstring set;
};

GrowSource& FirstDisk()
{
    // 2 KiB (100 MiB), 64 KiB, 512-byte and 1 KiB clusters.
    static GrowSource s{"restore/fat-grow-disk.sh", "restore-fat-grow-disk.img",
                        {{2048, 204800, 1}, {206848, 819200, 2}, {1026048, 30000, 3}, {1056048, 40000, 4}}, "", L""};
    return s;
}

GrowSource& SecondDisk()
{
    // 4, 8, 16 and 32 KiB clusters.
    static GrowSource s{"restore/fat-grow-clusters-disk.sh", "restore-fat-grow-clusters-disk.img",
                        {{2048, 80000, 1}, {82048, 131072, 2}, {213120, 262144, 3}, {475264, 409600, 4}}, "", L""};
    return s;
}

// Makes the disk and backs its four volumes up once; the last record of the backup.
void BackUp(GrowSource& s)
{
    if (!s.set.empty())
        return;
    s.path = MakeFixtureImage(s.script, s.name);
    EXPECT_FALSE(s.path.empty());
    const std::string folder = MakeWorkFolder(std::string("restore-fat-grow-set-") + s.name);
    setenv(CDiskMap::kImagesVariable, s.path.c_str(), 1);
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    for (const FixturePartition& p : s.parts)
        request.partitions.push_back(p.index);
    const BackupOutcome outcome = RunBackup(request);
    EXPECT_EQ(0u, outcome.last.Result);
    const std::vector<std::string> files = FilesIn(folder);
    if (outcome.last.Result == 0 && !files.empty())
        s.set = Wide(folder + "/" + files.front());
}

struct Target {
    uint64_t sectors;
    const char* type = "6";
    uint16_t fileSystem = 0; // the target record's: 3 asks for FAT32
};

// The set's volume backed up from partition p, restored onto a fresh sparse disk with
// one partition of target.sectors at kStart, named as disk 1.
unsigned long RestoreOnto(const GrowSource& s, const FixturePartition& p, const Target& target,
                          const std::string& disk, _KS_VOLUME* chosen = nullptr)
{
    const uint64_t bytes = (kStart + target.sectors + 2048) * 512;
    EXPECT_EQ(0, std::system(("rm -f '" + disk + "' && truncate -s " + std::to_string(bytes) + " '" + disk +
                              "' && printf 'label: dos\\n1 : start=" + std::to_string(kStart) + ", size=" +
                              std::to_string(target.sectors) + ", type=" + target.type + "\\n' | sfdisk --quiet '" +
                              disk + "' >/dev/null 2>&1")
                                 .c_str()));
    setenv(CDiskMap::kImagesVariable, (s.path + ":" + disk).c_str(), 1);
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring path = s.set;
    unsigned long count = 0;
    _KS_VERSION version{};
    EXPECT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    EXPECT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    std::vector<_KS_VOLUME> volumes(8);
    EXPECT_EQ(0u, engine->GetImgVolumes(volumes.data(), static_cast<unsigned long>(volumes.size()), &count, &version));
    volumes.resize(count);
    _KS_VOLUME volume{};
    for (const _KS_VOLUME& v : volumes)
        if (v.PartitionStart == p.start)
            volume = v;
    EXPECT_EQ(volume.PartitionStart, p.start);
    if (chosen != nullptr)
        *chosen = volume;
    _KS_RESTORE_TARGET t = TargetOf({kStart, target.sectors});
    t.FileSystem = target.fileSystem;
    const unsigned long queued = engine->AddRestore(&volume, &t, 0);
    if (queued != 0)
        return queued;
    return ExecuteAndWait(engine.get()).Result;
}

uint64_t FsckNumber(const std::string& fsck, const std::string& what)
{
    std::smatch m;
    return std::regex_search(fsck, m, std::regex("(\\d+) " + what)) ? std::stoull(m[1]) : 0;
}

// The restored volume passes fsck.fat -n, holds the original's files, is of the FAT type
// asked for and fills its partition (to less than one of its clusters).
void ExpectFills(const GrowSource& s, const FixturePartition& p, const std::string& disk, uint64_t sectors,
                 bool fat32, const std::string& folder)
{
    const std::string restored = CutSectorsOf(disk, kStart, sectors, folder + "/restored");
    const std::string original = CutSectorsOf(s.path, p.start, p.sectors, folder + "/original");
    int status = 0;
    const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << fsck;
    ExpectSameFat(restored, original, folder);
    EXPECT_NE(fsck.find(fat32 ? "32 bit entries" : "16 bit entries"), std::string::npos) << fsck;
    const uint64_t total = FsckNumber(fsck, "sectors total");
    const uint64_t cluster = FsckNumber(fsck, "bytes per cluster") / 512;
    EXPECT_LE(total, sectors) << fsck;
    EXPECT_LT(sectors - total, std::max<uint64_t>(cluster, 1)) << fsck;
    std::system(("rm -f '" + restored + "' '" + original + "'").c_str());
}

TEST(RestoreFatGrow, A2KiBClusterFat16VolumeFillsA1GiBPartitionAndAFat32One)
{
    GrowSource& s = FirstDisk();
    BackUp(s);
    ASSERT_FALSE(s.set.empty());
    const std::string folder = MakeWorkFolder("restore-fat-grow-2k");
    const std::string disk = folder + "/target.img";
    const FixturePartition& p = s.parts[0];
    const struct {
        const char* what;
        Target target;
        bool fat32;
    } cases[] = {
        {"onto 2,097,152 sectors: 16 KiB clusters", {2097152}, false},
        {"onto a FAT32 partition of 9,000,000 sectors", {9000000, "c", KS_FS_FAT32}, true},
        {"onto a FAT32 partition of 300,000 sectors", {300000, "c", KS_FS_FAT32}, true},
        {"onto more than FAT16 holds, the partition a FAT16 one", {9000000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long result = RestoreOnto(s, p, c.target, disk);
        ASSERT_EQ(result, 0u) << std::hex << result;
        ExpectFills(s, p, disk, c.target.sectors, c.fat32, folder);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// mkfs.fat pads each table of a FAT16 volume of 64 KiB clusters to 128 sectors (a
// cluster's worth) where 25 hold its clusters: the reader takes it, so the set holds
// its used clusters, and restores onto smaller and larger partitions.
TEST(RestoreFatGrow, A64KiBClusterFat16VolumeIsBackedUpByItsFileSystemAndRestoredOntoOtherSizes)
{
    GrowSource& s = FirstDisk();
    BackUp(s);
    ASSERT_FALSE(s.set.empty());
    const std::string folder = MakeWorkFolder("restore-fat-grow-64k");
    const std::string disk = folder + "/target.img";
    const FixturePartition& p = s.parts[1];
    _KS_VOLUME volume{};
    const unsigned long same = RestoreOnto(s, p, {p.sectors}, disk, &volume);
    EXPECT_EQ(same, 0u) << std::hex << same;
    EXPECT_EQ(volume.SectorsPerCluster, 128u);
    EXPECT_EQ(volume.SectorsPerFat, 128u);
    EXPECT_EQ(volume.Flags & KS_VOLFLAG_ALL_SECTORS, 0u) << "copied sector by sector";
    EXPECT_LT(volume.UsedSectors, volume.TotalSectors / 4);
    for (const uint64_t sectors : {p.sectors * 9 / 10, p.sectors * 6 / 10, p.sectors * 35 / 100, uint64_t(1024007),
                                   uint64_t(1802243)}) {
        SCOPED_TRACE(sectors);
        const unsigned long result = RestoreOnto(s, p, {sectors}, disk);
        ASSERT_EQ(result, 0u) << std::hex << result;
        ExpectFills(s, p, disk, sectors, false, folder);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A volume its file system's reader refuses (here a table whose first entry does not
// hold the media byte) is copied sector by sector, and the backup says so while it
// copies it and in its log.
TEST(RestoreFatGrow, ABackupThatCopiesEverySectorSaysSo)
{
    GrowSource& s = FirstDisk();
    BackUp(s);
    const std::string folder = MakeWorkFolder("restore-fat-grow-whole");
    const std::string damaged = folder + "/damaged.img";
    const FixturePartition& p = s.parts[2];
    // The first table's entry 0 is f8 ff on a volume of media byte f8.
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + s.path + "' '" + damaged + "' && printf '\\360' | dd of='" +
                              damaged + "' bs=1 seek=" + std::to_string((p.start + 1) * 512) +
                              " conv=notrunc status=none")
                                 .c_str()));
    setenv(CDiskMap::kImagesVariable, damaged.c_str(), 1);
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.partitions = {p.index};
    CLogWriter::StartCapture();
    const BackupOutcome outcome = RunBackup(request);
    const std::vector<std::string> log = CLogWriter::Captured();
    ASSERT_EQ(0u, outcome.last.Result);
    const std::wstring text(outcome.last.Text);
    EXPECT_NE(text.find(L"every sector of it is copied"), std::wstring::npos) << std::string(text.begin(), text.end());
    bool logged = false;
    for (const std::string& line : log)
        logged = logged || line.find("every sector of it is copied") != std::string::npos;
    EXPECT_TRUE(logged);
    std::system(("rm -rf '" + folder + "'").c_str());
}

// Every cluster size FAT16 allows, onto a smaller size, a larger one and the top of
// the window FAT16 has (the largest FAT16 partition). The disk enumeration keeps the
// first list of disk 0 it reads, so each fixture disk has a test (a program run) of its
// own.
void RestoreOntoTheWindow(GrowSource& s)
{
    BackUp(s);
    ASSERT_FALSE(s.set.empty());
    const std::string folder = MakeWorkFolder(std::string("restore-fat-grow-window-") + s.name);
    const std::string disk = folder + "/target.img";
    for (const FixturePartition& p : s.parts) {
        for (const uint64_t sectors : {p.sectors * 8 / 10, p.sectors * 5 / 2 + 7, kFat16Largest}) {
            SCOPED_TRACE(std::string(s.name) + ": the volume at " + std::to_string(p.start) + " onto " +
                         std::to_string(sectors));
            const unsigned long result = RestoreOnto(s, p, {sectors}, disk);
            ASSERT_EQ(result, 0u) << std::hex << result;
            ExpectFills(s, p, disk, sectors, false, folder);
        }
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(RestoreFatGrow, ClustersOf512Bytes1KiB2KiBAnd64KiBGoOntoSizesOfTheirWindowUpToTheTop)
{
    RestoreOntoTheWindow(FirstDisk());
}

TEST(RestoreFatGrow, ClustersOf4KiBTo32KiBGoOntoSizesOfTheirWindowUpToTheTop)
{
    RestoreOntoTheWindow(SecondDisk());
}

} // namespace restore_fat_grow
