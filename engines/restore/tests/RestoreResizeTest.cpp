// Restores onto partitions of another size: NTFS grown in place or shrunk on a copy,
// FAT laid onto the partition by the FAT copier with its own cluster size (split where too
// few would be left for its FAT type, laid out anew where its type holds too few).
// Each restored volume passes its checker and holds the same files; a size the resizers
// refuse fails before the partition is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "FatFsInfoCheck.h"
#include "FixtureImage.h"
#include "IBrasketModule.h"
#include "KSResult.h"
#include "LittleEndian.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"

namespace {
constexpr uint64_t kResizeStart = 2048;

// A fresh sparse disk of 400 MiB (more where the partition needs it) with one
// partition at sector 2048, named as disk 1.
std::string MakeOnePartitionDisk(const std::string& folder, uint64_t sectors, const char* type)
{
    const std::string target = folder + "/resized.img";
    const uint64_t bytes = std::max<uint64_t>(400ull << 20, (kResizeStart + sectors + 2048) * 512);
    EXPECT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s " + std::to_string(bytes) + " '" + target +
                              "' && printf 'label: dos\\n1 : start=2048, size=" + std::to_string(sectors) +
                              ", type=" + type + "\\n' | sfdisk --quiet '" + target + "' >/dev/null 2>&1").c_str()));
    setenv(CDiskMap::kImagesVariable, (BackupDisk::Get().Path() + ":" + target).c_str(), 1);
    return target;
}

bool PartitionIsBlank(const std::string& disk, uint64_t sectors)
{
    return CommandOutput("dd if='" + disk + "' bs=512 skip=" + std::to_string(kResizeStart) + " count=" +
                         std::to_string(sectors) + " status=none | tr -d '\\000' | wc -c") == "0\n";
}

std::vector<uint8_t> BootSectorOf(const std::string& path)
{
    std::vector<uint8_t> bytes(512);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr || std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        bytes.clear();
    if (file != nullptr)
        std::fclose(file);
    return bytes;
}

std::wstring BackUpOne(const std::string& folder, unsigned index)
{
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.partitions = {index};
    EXPECT_EQ(0u, RunBackup(request).last.Result);
    return Wide(folder + "/" + FilesIn(folder).front());
}

// Restores the set's one volume onto the partition at kResizeStart and waits.
// fileSystem: the target record's (3 asks for a FAT32 volume).
_KS_PROGRESS_INFO RestoreOnto(const std::wstring& set, uint64_t sectors, uint64_t backedUpFrom = 0,
                              uint16_t fileSystem = 0)
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring path = set;
    unsigned long count = 0;
    _KS_VERSION version{};
    EXPECT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    EXPECT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    _KS_VOLUME volume{};
    EXPECT_EQ(0u, engine->GetImgVolumes(&volume, 1, &count, &version));
    if (backedUpFrom != 0) {
        EXPECT_EQ(volume.PartitionStart, backedUpFrom);
    }
    _KS_RESTORE_TARGET target = TargetOf({kResizeStart, sectors});
    target.FileSystem = fileSystem;
    // Refused when queued: the code comes back as the result of a run never started.
    _KS_PROGRESS_INFO refused{};
    if ((refused.Result = engine->AddRestore(&volume, &target, 0)) != 0)
        return refused;
    return ExecuteAndWait(engine.get());
}

// A size the engine knows the volume does not fit when the item is queued.
const unsigned long kRefusedWhenQueued = KS_RESULT(KS_MODULE_RESTORE, 0x25B);

// A copier's refusal is compared whole; the engine's by module and kind, since its code
// also tells where in the engine it was made.
bool IsRefusal(unsigned long result, unsigned long expected)
{
    if ((expected & 0xFF000000u) == 0xFF000000u)
        return result == expected;
    return KSResultModule(result) == KSResultModule(expected) && KSResultKind(result) == KSResultKind(expected);
}

struct SizeCase {
    uint64_t sectors;
    unsigned long refusal; // 0: the restore succeeds; else the result
};

TEST(RestoreResize, NtfsGrowsOntoLargerAndShrinksOntoSmallerPartitions)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-ntfs-resize");
    const std::wstring set = BackUpOne(folder, disk.ntfs.index);
    const std::string original = folder + "/original";
    ASSERT_FALSE(ExtractPartition(disk.Path(), disk.ntfs.start, disk.ntfs.sectors, original).empty());
    // The volume holds about 5.5 MiB of its 16 MiB.
    const SizeCase cases[] = {{98304, 0}, {32769, 0}, {24576, 0}, {16000, 0}, {4096, kRefusedWhenQueued}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.sectors);
        const std::string target = MakeOnePartitionDisk(folder, c.sectors, "7");
        RestoreOutcome outcome;
        outcome.last = RestoreOnto(set, c.sectors);
        if (c.refusal != 0) {
            EXPECT_TRUE(IsRefusal(outcome.last.Result, c.refusal)) << std::hex << outcome.last.Result;
            EXPECT_TRUE(PartitionIsBlank(target, c.sectors));
            continue;
        }
        ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
        EXPECT_EQ(outcome.last.OverallPercent, 100u);
        const std::string restored = folder + "/restored";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, c.sectors, restored).empty());
        ExpectSameNtfs(restored, original); // with the boot sector's copy in the last sector
        // The volume fills the partition: all whole clusters before the last sector.
        const std::string info = CommandOutput("ntfsinfo -m '" + restored + "' 2>/dev/null");
        EXPECT_NE(info.find("Volume Size in Clusters: " + std::to_string((c.sectors - 1) / 8)), std::string::npos)
            << info;
    }
}

// The FAT volumes of the resize fixture, by their place in the disk enumeration's
// list (the free space before the first partition comes first).
struct ResizeFatDisk {
    std::string path;
    FixturePartition fat16{2048, 131072, 1}, fat32{133120, 614400, 2};
};

const ResizeFatDisk& FatResizeDisk()
{
    static const ResizeFatDisk disk = [] {
        ResizeFatDisk d;
        d.path = MakeFixtureImage("restore/fat-resize-disk.sh", "restore-fat-resize-disk.img");
        return d;
    }();
    return disk;
}

// The disk's FAT16 and FAT32 volumes, each backed up into a set of its own folder.
struct FatResizeSets {
    std::wstring fat16, fat32;
};

FatResizeSets BackUpFat16And32(const ResizeFatDisk& disk, const std::string& folder)
{
    setenv(CDiskMap::kImagesVariable, disk.path.c_str(), 1);
    FatResizeSets sets;
    if (std::system(("mkdir -p '" + folder + "/16' '" + folder + "/32'").c_str()) != 0)
        return sets;
    sets.fat16 = BackUpOne(folder + "/16", disk.fat16.index);
    sets.fat32 = BackUpOne(folder + "/32", disk.fat32.index);
    return sets;
}

TEST(RestoreResize, FatVolumesAreResizedWhereTheirClustersMustChange)
{
    const ResizeFatDisk& disk = FatResizeDisk();
    ASSERT_FALSE(disk.path.empty());
    const std::string folder = MakeWorkFolder("restore-fat-resize");
    const FatResizeSets sets = BackUpFat16And32(disk, folder);
    ASSERT_FALSE(sets.fat16.empty() || sets.fat32.empty());
    struct FatCase {
        const FixturePartition* source;
        const char* type;
        uint64_t sectors;
        unsigned long refusal;
        uint64_t volumeSectors = 0; // the restored volume's length; 0: the partition's
    } cases[] = {
        {&disk.fat16, "6", 98304, 0},                    // smaller
        {&disk.fat16, "6", 262144, 0},                   // larger, its own 4 sectors per cluster
        // 2 KiB clusters on 300,000 sectors are more than FAT16 holds: the volume is
        // laid out anew with 4 KiB ones and fills it.
        {&disk.fat16, "6", 300000, 0},
        {&disk.fat16, "6", 40000, 0},                    // smaller, its own cluster size
        {&disk.fat16, "6", 16065, 0},                    // too few 2 KiB clusters left for FAT16: 1 KiB ones
        {&disk.fat16, "6", 4000, kRefusedWhenQueued},    // no cluster size leaves FAT16 enough of them
        {&disk.fat32, "c", 560000, 0},                   // smaller
        {&disk.fat32, "c", 150000, 0},                   // too few 4 KiB clusters left for FAT32: 1 KiB ones
    };
    for (const FatCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.source->start) + " onto " + std::to_string(c.sectors));
        const std::string target = MakeOnePartitionDisk(folder, c.sectors, c.type);
        setenv(CDiskMap::kImagesVariable, (disk.path + ":" + target).c_str(), 1);
        const _KS_PROGRESS_INFO record =
            RestoreOnto(c.source == &disk.fat16 ? sets.fat16 : sets.fat32, c.sectors, c.source->start);
        if (c.refusal != 0) {
            EXPECT_TRUE(IsRefusal(record.Result, c.refusal)) << std::hex << record.Result;
            EXPECT_TRUE(PartitionIsBlank(target, c.sectors));
            continue;
        }
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;
        const std::string restored = folder + "/restored", original = folder + "/original";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, c.sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(disk.path, c.source->start, c.source->sectors, original).empty());
        ExpectSameFat(restored, original, folder);
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        const uint64_t length = c.volumeSectors != 0 ? c.volumeSectors : c.sectors;
        EXPECT_NE(fsck.find(" " + std::to_string(length) + " sectors total"), std::string::npos) << fsck;
        // The boot sector counts the sectors before it from the partition's start.
        const std::vector<uint8_t> boot = BootSectorOf(restored);
        ASSERT_EQ(boot.size(), 512u);
        EXPECT_EQ(LoadLE32(boot.data() + 28), kResizeStart);
    }
}

// The FAT copier reads the volume out of the set and writes its new layout straight
// into the partition, so a restore onto another size needs no temporary folder at all
// (TMPDIR names one that does not exist): a FAT32 volume shrunk, a FAT16 one grown with
// its own clusters and one laid out anew as FAT32 onto 160 % of its size, each onto a
// partition whose first megabytes held other bytes, pass fsck.fat with the original's
// files and information sectors.
TEST(RestoreResize, FatVolumesAreLaidStraightOntoThePartitionWithNoTemporaryFolder)
{
    const ResizeFatDisk& disk = FatResizeDisk();
    ASSERT_FALSE(disk.path.empty());
    const std::string folder = MakeWorkFolder("restore-fat-direct");
    const FatResizeSets sets = BackUpFat16And32(disk, folder);
    ASSERT_FALSE(sets.fat16.empty() || sets.fat32.empty());
    const struct {
        const char* what;
        const FixturePartition* source;
        const char* type;
        uint64_t sectors;
        uint16_t fileSystem;
    } cases[] = {
        {"FAT32 onto 70 %, its clusters split", &disk.fat32, "c", 430000, 0},
        {"FAT16 grown with its own clusters, its tables larger", &disk.fat16, "6", 262144, 0},
        {"FAT16 laid out anew as FAT32 onto 160 %", &disk.fat16, "c", 210000, KS_FS_FAT32},
    };
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = MakeOnePartitionDisk(folder, c.sectors, c.type);
        ASSERT_EQ(0, std::system(("yes 'old bytes' | head -c 8388608 | dd of='" + target + "' bs=512 seek=" +
                                  std::to_string(kResizeStart) + " conv=notrunc status=none").c_str()));
        setenv(CDiskMap::kImagesVariable, (disk.path + ":" + target).c_str(), 1);
        setenv("TMPDIR", (folder + "/no-such-folder").c_str(), 1);
        const _KS_PROGRESS_INFO record =
            RestoreOnto(c.source == &disk.fat16 ? sets.fat16 : sets.fat32, c.sectors, c.source->start, c.fileSystem);
        if (oldTmp != nullptr)
            setenv("TMPDIR", keptTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;
        EXPECT_EQ(record.ItemPercent, 100u);
        const std::string restored = folder + "/restored", original = folder + "/original";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, c.sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(disk.path, c.source->start, c.source->sectors, original).empty());
        ExpectSameFat(restored, original, folder);
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        EXPECT_NE(fsck.find(" " + std::to_string(c.sectors) + " sectors total"), std::string::npos) << fsck;
        const bool fat32 = c.source == &disk.fat32 || c.fileSystem == KS_FS_FAT32;
        EXPECT_NE(fsck.find(fat32 ? "32 bit entries" : "16 bit entries"), std::string::npos) << fsck;
        const std::vector<uint8_t> boot = BootSectorOf(restored);
        ASSERT_EQ(boot.size(), 512u);
        EXPECT_EQ(LoadLE32(boot.data() + 28), kResizeStart);
    }
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A FAT32 volume restored by its file system counts its free clusters in both
// information sectors as it now is: at its own size, grown in place with its own 4 KiB
// clusters (the engine patches the boot area), and grown with its own 8 KiB clusters,
// which the FAT copier does while it moves the data area.
TEST(RestoreResize, Fat32InformationSectorsCountTheVolumeAsRestored)
{
    const ResizeFatDisk& disk = FatResizeDisk();
    const std::string grow = MakeFixtureImage("restore/fat32-grow-disk.sh", "restore-fat32-grow-disk.img");
    ASSERT_FALSE(disk.path.empty());
    ASSERT_FALSE(grow.empty());
    const FixturePartition large{2048, 1100000, 1}; // 8 KiB clusters
    const std::string folder = MakeWorkFolder("restore-fat32-fsinfo");
    const struct Case {
        const char* what;
        const std::string* disk;
        const FixturePartition* source;
        uint64_t sectors;
    } cases[] = {
        {"4 KiB clusters at their own size", &disk.path, &disk.fat32, disk.fat32.sectors},
        {"4 KiB clusters grown in place to twice the size", &disk.path, &disk.fat32, 2 * disk.fat32.sectors},
        {"8 KiB clusters grown by a quarter", &grow, &large, large.sectors + large.sectors / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string setFolder = folder + "/set-" + std::to_string(&c - cases);
        ASSERT_EQ(0, std::system(("mkdir -p '" + setFolder + "'").c_str()));
        setenv(CDiskMap::kImagesVariable, c.disk->c_str(), 1);
        const std::wstring set = BackUpOne(setFolder, c.source->index);
        const std::string target = MakeOnePartitionDisk(folder, c.sectors, "c");
        setenv(CDiskMap::kImagesVariable, (*c.disk + ":" + target).c_str(), 1);
        const _KS_PROGRESS_INFO record = RestoreOnto(set, c.sectors, c.source->start);
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;
        const std::string restored = folder + "/restored", original = folder + "/original";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, c.sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(*c.disk, c.source->start, c.source->sectors, original).empty());
        ExpectSameFat(restored, original, folder); // the information sectors among the rest
        EXPECT_EQ("", FatFsInfoFaults(restored));  // counted, never left unset
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        EXPECT_NE(fsck.find(" " + std::to_string(c.sectors) + " sectors total"), std::string::npos) << fsck;
        std::system(("rm -rf '" + setFolder + "' '" + restored + "' '" + original + "' '" + target + "'").c_str());
    }
}

// Files written after a large one that was deleted lie far into the volume, past the
// clusters a smaller partition keeps: they move to the front of the data area, with
// the volume's own clusters or with split ones where too few of those would be left.
TEST(RestoreResize, FatFilesFarIntoTheVolumeMoveToTheFrontOfASmallerPartition)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-fat-packed");
    const std::string source = folder + "/source.img";
    const FixturePartition& p = disk.fat16; // 16 MiB of 2 KiB clusters
    const std::string at = "'" + source + "@@" + std::to_string(p.start * 512) + "'";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + source + "' && head -c 12000000 /dev/zero > '" +
                              folder + "/filler' && seq 1 60000 > '" + folder + "/far' && export MTOOLS_SKIP_CHECK=1 && "
                              "mcopy -i " + at + " '" + folder + "/filler' ::/FILLER.BIN && mcopy -i " + at + " '" +
                              folder + "/far' ::/DOCS/FAR.TXT && mdel -i " + at + " ::/FILLER.BIN")
                                 .c_str()));
    setenv(CDiskMap::kImagesVariable, source.c_str(), 1);
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "/set'").c_str()));
    const std::wstring set = BackUpOne(folder + "/set", p.index);
    const std::string original = folder + "/original";
    ASSERT_FALSE(ExtractPartition(source, p.start, p.sectors, original).empty());
    for (const uint64_t sectors : {24000ull, 16065ull}) {
        SCOPED_TRACE(sectors);
        const std::string target = MakeOnePartitionDisk(folder, sectors, "6");
        setenv(CDiskMap::kImagesVariable, (source + ":" + target).c_str(), 1);
        const _KS_PROGRESS_INFO record = RestoreOnto(set, sectors, p.start);
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;
        const std::string restored = folder + "/restored";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, sectors, restored).empty());
        ExpectSameFat(restored, original, folder);
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        EXPECT_NE(fsck.find(std::to_string(sectors) + " sectors total"), std::string::npos) << fsck;
    }
}

// A volume the backup stored every sector of without its file system's figures (FAT12,
// or one not recognised at all) keeps its size onto a larger partition: copied as it
// stands into the partition's start, its boot sector and fsck.fat counting the sectors
// and clusters it had (the pages say so before the run).
TEST(RestoreResize, Fat12AndUnrecognisedVolumesKeepTheirSizeOntoLargerPartitions)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-as-it-stands");
    // The FAT16 partition of a copy of the fixture holds bytes of no file system.
    const std::string source = folder + "/source.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + source + "' && seq 1 2000000 | head -c " +
                              std::to_string(disk.fat16.sectors * 512) + " | dd of='" + source +
                              "' bs=512 seek=" + std::to_string(disk.fat16.start) +
                              " conv=notrunc status=none").c_str()));
    setenv(CDiskMap::kImagesVariable, source.c_str(), 1);
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.partitions = {disk.fat12.index, disk.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring set = Wide(folder + "/" + FilesIn(folder).front());
    std::unique_ptr<IKSCofran, CofranDeleter> listing(OpenSet(set, L""));
    ASSERT_NE(listing, nullptr);
    _KS_VOLUME volumes[2]{};
    ASSERT_EQ(0u, listing->GetVolumes(volumes, 2));
    listing.reset();
    ASSERT_EQ(volumes[0].FileSystem, KS_FS_FAT12);
    // No reader took the second volume. Its file-system number comes from the disk
    // enumeration, which in this program keeps its first listing of the fixture
    // (FAT16 there); a partition of no file system is listed as "other".
    ASSERT_NE(volumes[1].Flags & KS_VOLFLAG_NO_FS_READER, 0);
    volumes[1].FileSystem = KS_FS_OTHER;

    // The fixture's FAT12 volume: 8,192 sectors, 2,036 clusters.
    ASSERT_NE(volumes[0].Flags & KS_VOLFLAG_NO_FS_READER, 0);
    const struct {
        const char* what;
        const FixturePartition* from;
        uint64_t sectors;
        const char* type;
    } cases[] = {
        {"FAT12, half as large again", &disk.fat12, disk.fat12.sectors + 4096, "1"},
        {"FAT12, three times as large", &disk.fat12, 3 * disk.fat12.sectors, "1"},
        {"no file system recognised", &disk.fat16, disk.fat16.sectors + 8192, "da"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = MakeOnePartitionDisk(folder, c.sectors, c.type);
        void* object = nullptr;
        ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
        RestoreEngine engine(static_cast<IKSRestore*>(object));
        std::wstring path = set;
        unsigned long count = 0;
        _KS_VERSION version{};
        ASSERT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
        ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
        _KS_VOLUME volume = volumes[c.from == &disk.fat12 ? 0 : 1];
        _KS_RESTORE_TARGET place = TargetOf({kResizeStart, c.sectors});
        ASSERT_EQ(0u, engine->AddRestore(&volume, &place, 0));
        const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;

        const std::string restored = folder + "/restored", original = folder + "/original";
        ASSERT_FALSE(ExtractPartition(target, kResizeStart, c.from->sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(source, c.from->start, c.from->sectors, original).empty());
        if (c.from == &disk.fat12) {
            // Clusters the volume does not use are not copied: its files and checker tell.
            ExpectSameFat(restored, original, folder);
            int status = 0;
            const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << fsck;
            EXPECT_NE(fsck.find(" 8192 sectors total"), std::string::npos) << fsck;
            EXPECT_NE(fsck.find(" 2036 data clusters"), std::string::npos) << fsck;
            const std::vector<uint8_t> boot = BootSectorOf(restored);
            ASSERT_EQ(boot.size(), 512u);
            EXPECT_EQ(LoadLE16(boot.data() + 19), 8192u);
        } else {
            EXPECT_EQ(0, std::system(("cmp -s '" + restored + "' '" + original + "'").c_str()));
        }
    }
}

// A version stored as changes to older ones has holes where the older versions hold
// the data; the copiers read one version only, so such a restore onto another size
// is refused before the partition is written.
TEST(RestoreResize, AVersionBuiltOnOlderOnesIsRefusedOntoAnotherSize)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-resize-chained");
    const std::string source = folder + "/source.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + source + "' && mkdir -p '" + folder +
                              "/set'").c_str()));
    setenv(CDiskMap::kImagesVariable, source.c_str(), 1);
    const FixturePartition& p = disk.fat16;
    BackupRequest request;
    request.imagePath = Wide(folder + "/set/chained.rvd");
    request.partitions = {p.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::string at = "'" + source + "@@" + std::to_string(p.start * 512) + "'";
    ASSERT_EQ(0, std::system(("head -c 70000 /dev/urandom > '" + folder + "/changed' && MTOOLS_SKIP_CHECK=1 mcopy -o -i " +
                              at + " '" + folder + "/changed' ::/CHANGED.BIN").c_str()));
    request.setMode = 1;
    ASSERT_EQ(0u, RunBackup(request).last.Result);

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring path = Wide(folder + "/set/" + FilesIn(folder + "/set").back());
    unsigned long count = 0;
    _KS_VERSION versions[4]{};
    ASSERT_EQ(0u, engine->GetImageVersions(versions, 4, &count, &path[0]));
    ASSERT_EQ(count, 2u);
    const _KS_VERSION* chained = nullptr;
    for (unsigned long i = 0; i < count; ++i)
        if ((versions[i].Flags & 0xC000) != 0)
            chained = &versions[i];
    ASSERT_NE(chained, nullptr);
    _KS_VERSION version = *chained;
    ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    _KS_VOLUME volume{};
    ASSERT_EQ(0u, engine->GetImgVolumes(&volume, 1, &count, &version));

    const uint64_t smaller = p.sectors - 4096;
    const std::string target = MakeOnePartitionDisk(folder, smaller, "6");
    _KS_RESTORE_TARGET place = TargetOf({kResizeStart, smaller});
    EXPECT_EQ(KSResultKind(engine->AddRestore(&volume, &place, 0)), 0x25Bu) << "refused when queued";
    EXPECT_TRUE(PartitionIsBlank(target, smaller));
}
}
