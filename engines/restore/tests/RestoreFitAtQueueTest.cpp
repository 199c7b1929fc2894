// What an NTFS restore or clone onto another size needs is checked when the item is
// queued, before the caller writes the target's table: the smallest size ntfsresize
// shrinks the volume onto (for 4 KiB, 1 KiB and 512-byte clusters), the resizer and the
// copier being able to run here at all, and both of these even when the set cannot be
// opened at queue time. Results are judged by ntfsresize itself, ntfsfix -n, ntfsls,
// ntfscat and sha256sum of the target disk.
//
// The disk enumeration keeps the first disk list it reads in a process, so this
// program names its disks before anything enumerates them: the NTFS disk (0) and the
// target (1).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "FixtureImage.h"
#include "KSResult.h"
#include "ListedPartitions.h"
#include "Mirrane.h"
#include "NtfsVolumeFit.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"
#include "Stretta.h"

namespace {

constexpr unsigned long kDoesNotFit = 0x25B;
constexpr unsigned long kCopierMark = 0xF0000000; // a copier's own code, as the run returns it
constexpr uint64_t kTargetStart = 2048;

struct FloorVolume {
    const char* name;
    FixturePartition partition;
};

const FloorVolume kVolumes[] = {
    {"4 KiB clusters", {2048, 40960}},
    {"1 KiB clusters", {43008, 40960}},
    {"512-byte clusters", {83968, 40960}},
};

struct FloorDisks {
    std::string source, target, folder;
    std::vector<std::wstring> sets; // one per volume, in kVolumes' order
};

void NameDisks(const FloorDisks& d)
{
    setenv(CDiskMap::kImagesVariable, (d.source + ":" + d.target).c_str(), 1);
}

// A fresh sparse target disk with one NTFS partition of sectors at kTargetStart.
void MakeTarget(const std::string& target, uint64_t sectors)
{
    ASSERT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s 64M '" + target +
                              "' && printf 'label: dos\\n1 : start=" + std::to_string(kTargetStart) +
                              ", size=" + std::to_string(sectors) + ", type=7\\n' | sfdisk --quiet '" + target +
                              "' >/dev/null 2>&1")
                                 .c_str()));
}

const FloorDisks& Disks()
{
    static const FloorDisks disks = [] {
        FloorDisks d;
        d.source = MakeFixtureImage("restore/ntfs-floor-disk.sh", "restore-ntfs-floor-disk.img");
        d.folder = MakeWorkFolder("restore-fit-at-queue");
        d.target = d.folder + "/target.img";
        MakeTarget(d.target, 40960);
        NameDisks(d);
        for (const FloorVolume& v : kVolumes) {
            const std::string folder = d.folder + "/set-" + std::to_string(v.partition.start);
            EXPECT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
            BackupRequest request;
            request.imagePath = Wide(folder + "/set.rvd");
            request.partitions = {ListedPartitionAt(0, v.partition.start)};
            EXPECT_EQ(0u, RunBackup(request).last.Result);
            const std::vector<std::string> files = FilesIn(folder);
            d.sets.push_back(Wide(folder + "/" + (files.empty() ? std::string() : files.front())));
        }
        return d;
    }();
    return disks;
}

RestoreEngine NewEngine()
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    return RestoreEngine(static_cast<IKSRestore*>(object));
}

_KS_RESTORE_TARGET TargetSectors(uint64_t sectors)
{
    return TargetOf({kTargetStart, sectors});
}

std::string TargetHash(const FloorDisks& d)
{
    return CommandOutput("sha256sum < '" + d.target + "'") + CommandOutput("sfdisk --dump '" + d.target + "'");
}

// ntfsresize's "You might resize at N bytes" for the source volume, in sectors.
uint64_t ResizerSmallest(const FloorDisks& d, const FixturePartition& p)
{
    const std::string volume = ExtractPartition(d.source, p.start, p.sectors, d.folder + "/advice.ntfs");
    const std::string out = CommandOutput("ntfsresize --info --force --no-progress-bar '" + volume + "' 2>&1");
    const std::string key = "You might resize at ";
    const size_t at = out.find(key);
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + key.size())) / 512;
}

// What stands in the NTFS tools' place while they are hidden.
enum class NtfsStandIns {
    kNone,    // no tools at all
    kFailing, // tools that end with a failure
    kSilent,  // tools that never answer (they sleep far past the resizer's bound)
    kSilentOutputClosed,  // tools that close their output at once, then sleep as long
    kSilentAfterAnswering, // tools that print a version, close their output, then sleep
};

// Hides the NTFS tools from the resizer and the copier for as long as it lives:
// their search path becomes a folder without them, or with stand-ins.
class HiddenNtfsTools {
public:
    explicit HiddenNtfsTools(const std::string& folder, NtfsStandIns standIns)
    {
        EXPECT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
        const char* body = standIns == NtfsStandIns::kFailing               ? "exit 1"
                           : standIns == NtfsStandIns::kSilentOutputClosed    ? "exec >/dev/null 2>&1; sleep 30"
                           : standIns == NtfsStandIns::kSilentAfterAnswering ? "echo version; exec >&- 2>&-; sleep 20"
                                                                              : "sleep 60";
        for (const char* tool : {"ntfsresize", "ntfsfix"}) {
            if (standIns == NtfsStandIns::kNone)
                continue;
            const std::string file = folder + "/" + tool;
            EXPECT_EQ(0, std::system(("printf '#!/bin/sh\\n%s\\n' '" + std::string(body) + "' > '" + file +
                                      "' && chmod +x '" + file + "'")
                                         .c_str()));
        }
        setenv("RVD_NTFS_TOOL_FOLDERS", folder.c_str(), 1);
    }
    ~HiddenNtfsTools() { unsetenv("RVD_NTFS_TOOL_FOLDERS"); }
};

TEST(RestoreFitAtQueue, NtfsShrinksOntoTheSmallestSizeItsResizerNamesAndIsRefusedBelowItWhenQueued)
{
    const FloorDisks& d = Disks();
    ASSERT_EQ(3u, d.sets.size());
    for (size_t i = 0; i < d.sets.size(); ++i) {
        const FixturePartition& p = kVolumes[i].partition;
        SCOPED_TRACE(kVolumes[i].name);
        RestoreEngine engine = NewEngine();
        const _KS_VOLUME volume = FirstVolumeOf(engine.get(), d.sets[i]);
        const uint64_t smallest = SmallestNtfsVolumeSectors(volume);
        EXPECT_EQ(ResizerSmallest(d, p), smallest) << "the floor is the one ntfsresize names";
        ASSERT_LT(smallest, volume.TotalSectors);

        // Below the floor, and at the used sectors and one (taken, then failed in
        // the run, where the clusters are larger than a sector): refused by the
        // queueing call.
        MakeTarget(d.target, smallest - 1);
        const std::string before = TargetHash(d);
        for (const uint64_t sectors : {smallest - 1, uint64_t(volume.UsedSectors) + 1}) {
            if (sectors >= smallest)
                continue;
            _KS_VOLUME v = volume;
            _KS_RESTORE_TARGET target = TargetSectors(sectors);
            const unsigned long queued = engine->AddRestore(&v, &target, 0);
            EXPECT_EQ(kDoesNotFit, KSResultKind(queued)) << sectors << " sectors: " << std::hex << queued;
            EXPECT_EQ(KS_MODULE_RESTORE, KSResultModule(queued)) << std::hex << queued;
        }
        EXPECT_EQ(before, TargetHash(d));

        // At the floor: taken, restored, sound, the same files.
        MakeTarget(d.target, smallest);
        _KS_VOLUME v = volume;
        _KS_RESTORE_TARGET target = TargetSectors(smallest);
        ASSERT_EQ(0u, engine->AddRestore(&v, &target, 0));
        const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
        ASSERT_EQ(0u, record.Result) << std::hex << record.Result;
        const std::string restored = ExtractPartition(d.target, kTargetStart, smallest, d.folder + "/restored.ntfs");
        const std::string original = ExtractPartition(d.source, p.start, p.sectors, d.folder + "/original.ntfs");
        ExpectSameNtfs(restored, original);
    }
}

TEST(RestoreFitAtQueue, AnNtfsResizerOrCopierThatCannotRunIsRefusedWhenQueuedWithItsCode)
{
    const FloorDisks& d = Disks();
    ASSERT_FALSE(d.sets.empty());
    RestoreEngine engine = NewEngine();
    const _KS_VOLUME volume = FirstVolumeOf(engine.get(), d.sets[0]);
    const uint64_t smaller = SmallestNtfsVolumeSectors(volume) + 64;
    const uint64_t larger = volume.TotalSectors + 8192;
    MakeTarget(d.target, larger);
    const std::string before = TargetHash(d);
    const struct {
        const char* what;
        uint64_t sectors;
        unsigned long refused; // 0: taken, no tool needed
    } cases[] = {
        {"onto a larger partition: the resizer", larger, kCopierMark | STRETTA_TOOL_MISSING},
        {"onto a smaller partition: the copier", smaller, kCopierMark | MIRRANE_TOOL_MISSING},
        {"onto a partition of its size: no tool", volume.TotalSectors, 0},
    };
    for (const bool standIns : {false, true}) {
        HiddenNtfsTools hidden(d.folder + "/no-tools", standIns ? NtfsStandIns::kFailing : NtfsStandIns::kNone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (standIns ? ", tools that fail" : ", no tools"));
            _KS_VOLUME v = volume;
            _KS_RESTORE_TARGET target = TargetSectors(c.sectors);
            EXPECT_EQ(c.refused, engine->AddRestore(&v, &target, 0)) << std::hex << c.refused;
        }
        EXPECT_EQ(before, TargetHash(d));
    }
    // With the tools back, the same items are taken.
    for (const uint64_t sectors : {larger, smaller}) {
        _KS_VOLUME v = volume;
        _KS_RESTORE_TARGET target = TargetSectors(sectors);
        EXPECT_EQ(0u, engine->AddRestore(&v, &target, 0)) << sectors;
    }
}

// A resizer that never answers its "--version" does not hang the queueing call (a
// user interface makes it from its window's thread): within a few seconds the item is
// refused as if the tool were missing, and the tool's processes are gone. The bound
// covers the whole call: a tool that closes its output (having printed a version or
// not) and then hangs has not answered either.
TEST(RestoreFitAtQueue, AResizerThatDoesNotAnswerIsRefusedWithinItsBoundWhenQueued)
{
    const FloorDisks& d = Disks();
    ASSERT_FALSE(d.sets.empty());
    RestoreEngine engine = NewEngine();
    const _KS_VOLUME volume = FirstVolumeOf(engine.get(), d.sets[0]);
    MakeTarget(d.target, volume.TotalSectors + 8192);
    const std::string before = TargetHash(d);
    const std::string folder = d.folder + "/silent-tools";
    const struct {
        const char* what;
        NtfsStandIns standIns;
    } cases[] = {
        {"silent", NtfsStandIns::kSilent},
        {"output closed, then hanging", NtfsStandIns::kSilentOutputClosed},
        {"a version printed, output closed, then hanging", NtfsStandIns::kSilentAfterAnswering},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            HiddenNtfsTools hidden(folder, c.standIns);
            _KS_VOLUME v = volume;
            _KS_RESTORE_TARGET target = TargetSectors(volume.TotalSectors + 8192);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(kCopierMark | STRETTA_TOOL_MISSING, engine->AddRestore(&v, &target, 0));
            const auto took =
                std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
            EXPECT_LT(took.count(), 10) << "the queueing call waited for the silent tool";
        }
        // (The pattern does not match the shell that runs pgrep itself.)
        EXPECT_EQ("", CommandOutput("pgrep -f 'silent-tool[s]/ntfs'")) << "the stand-in was left running";
    }
    EXPECT_EQ(before, TargetHash(d));
}

TEST(RestoreFitAtQueue, ASetThatCannotBeOpenedWhenQueuedIsStillCheckedByItsVolumeRecord)
{
    const FloorDisks& d = Disks();
    ASSERT_FALSE(d.sets.empty());
    RestoreEngine engine = NewEngine();
    const _KS_VOLUME volume = FirstVolumeOf(engine.get(), d.sets[0]);
    const uint64_t smallest = SmallestNtfsVolumeSectors(volume);
    MakeTarget(d.target, 40960);
    // The disc is taken out between the choice of the set and the queueing call.
    const std::string file(d.sets[0].begin(), d.sets[0].end());
    ASSERT_EQ(0, std::rename(file.c_str(), (file + ".away").c_str()));
    const std::string before = TargetHash(d);
    {
        HiddenNtfsTools hidden(d.folder + "/no-tools", NtfsStandIns::kNone);
        _KS_VOLUME v = volume;
        _KS_RESTORE_TARGET target = TargetSectors(smallest + 64);
        EXPECT_EQ(kCopierMark | MIRRANE_TOOL_MISSING, engine->AddRestore(&v, &target, 0)) << "the copier cannot run";
    }
    const struct {
        uint64_t sectors;
        unsigned long kind; // 0: taken, the run asks for the disc
    } cases[] = {
        {smallest - 1, kDoesNotFit},
        {uint64_t(volume.UsedSectors) + 1, kDoesNotFit},
        {smallest, 0},
        {volume.TotalSectors + 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sectors) + " sectors");
        _KS_VOLUME v = volume;
        _KS_RESTORE_TARGET target = TargetSectors(c.sectors);
        EXPECT_EQ(c.kind, KSResultKind(engine->AddRestore(&v, &target, 0)));
    }
    ASSERT_EQ(0, std::rename((file + ".away").c_str(), file.c_str()));
    EXPECT_EQ(before, TargetHash(d));
}

// A clone by file system of the live NTFS volume: refused when queued below the floor
// or without its copier; at the floor it is taken and cloned soundly.
TEST(RestoreFitAtQueue, ACloneByFileSystemIsCheckedWhenQueued)
{
    const FloorDisks& d = Disks();
    ASSERT_FALSE(d.sets.empty());
    const FixturePartition& p = kVolumes[0].partition;
    RestoreEngine lister = NewEngine();
    const uint64_t smallest = SmallestNtfsVolumeSectors(FirstVolumeOf(lister.get(), d.sets[0]));
    _KS_RESTORE_TARGET source = TargetOf(p);
    source.DiskNumber = 0;
    source.FileSystem = KS_FS_NTFS;
    MakeTarget(d.target, smallest);
    const std::string before = TargetHash(d);
    {
        RestoreEngine engine = NewEngine();
        _KS_RESTORE_TARGET target = TargetSectors(smallest - 1);
        EXPECT_EQ(kDoesNotFit, KSResultKind(engine->AddDiskRestore(&source, &target, 0))) << "below the floor";
        HiddenNtfsTools hidden(d.folder + "/no-tools", NtfsStandIns::kNone);
        target = TargetSectors(smallest);
        EXPECT_EQ(kCopierMark | MIRRANE_TOOL_MISSING, engine->AddDiskRestore(&source, &target, 0)) << "no copier";
    }
    EXPECT_EQ(before, TargetHash(d));

    RestoreEngine engine = NewEngine();
    _KS_RESTORE_TARGET target = TargetSectors(smallest);
    ASSERT_EQ(0u, engine->AddDiskRestore(&source, &target, 0));
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    ASSERT_EQ(0u, record.Result) << std::hex << record.Result;
    ExpectSameNtfs(ExtractPartition(d.target, kTargetStart, smallest, d.folder + "/cloned.ntfs"),
                   ExtractPartition(d.source, p.start, p.sectors, d.folder + "/original.ntfs"));
}

} // namespace
