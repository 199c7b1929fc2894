// Restores that stop before their end, on every road that writes a volume onto a
// partition holding an old one: at its size, grown, shrunk; by sectors, through the
// NTFS copier and the FAT copier. Cancelled between two writes, or killed between two
// writes as a crash would leave them, none leaves a volume that looks whole: blkid
// finds neither the old file system nor the new one, and the file system's checker
// (ntfsfix -n, fsck.fat -n) refuses the partition. Run to its end, the same restore
// passes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "DiskWriteWatch.h"
#include "KSResult.h"
#include "RestoreFixture.h"
#include "RestoreToolProcess.h"

namespace {
constexpr uint64_t kStart = 2048;

enum class Source { kNtfs, kFat16, kFat32 };

struct Road {
    const char* name;
    Source source;
    uint64_t sectors; // of the target partition
};

// The volumes are of 16 MiB (NTFS, FAT16) and 34 MiB (FAT32).
const Road kRoads[] = {
    {"ntfs-same-size", Source::kNtfs, 32768},
    {"ntfs-grown", Source::kNtfs, 49152},
    {"ntfs-shrunk-by-the-ntfs-copier", Source::kNtfs, 26214},
    {"fat16-same-size", Source::kFat16, 32768},
    {"fat32-grown-in-place", Source::kFat32, 100000},
    {"fat16-onto-larger-by-the-fat-copier", Source::kFat16, 98304},
    {"fat16-shrunk-by-the-fat-copier", Source::kFat16, 26214},
};

bool IsNtfs(const Road& road) { return road.source == Source::kNtfs; }

const FixturePartition& PartitionOf(Source source)
{
    const BackupDisk& disk = BackupDisk::Get();
    return source == Source::kNtfs ? disk.ntfs : source == Source::kFat16 ? disk.fat16 : disk.fat32;
}

// One set per source volume, made once.
std::wstring SetOf(Source source)
{
    static std::map<Source, std::wstring> sets;
    auto found = sets.find(source);
    if (found != sets.end())
        return found->second;
    const std::string folder = MakeWorkFolder("stop-set-" + std::to_string(static_cast<int>(source)));
    return sets[source] = BackUpPartitionSet(folder, PartitionOf(source).index);
}

// The target disk as every run of the road finds it, made once: one partition at
// kStart holding an old volume ("OLDNTFS" or "OLDFAT") of the partition's size.
std::string PristineDisk(const Road& road)
{
    static std::map<std::string, std::string> made;
    auto found = made.find(road.name);
    if (found != made.end())
        return found->second;
    const std::string folder = MakeWorkFolder(std::string("stop-") + road.name);
    const std::string disk = folder + "/pristine.img", old = folder + "/old.img";
    const std::string sectors = std::to_string(road.sectors);
    const std::string format = IsNtfs(road) ? "mkntfs -Q -F -q -L OLDNTFS -p 2048 '" + old + "'"
                                            : "mkfs.fat -n OLDFAT '" + old + "'";
    const std::string script =
        "truncate -s " + std::to_string((kStart + road.sectors + 2048) * 512) + " '" + disk + "' && printf " +
        "'label: dos\\n1 : start=2048, size=" + sectors + ", type=" + (IsNtfs(road) ? "7" : "c") +
        "\\n' | sfdisk --quiet '" + disk + "' && truncate -s " + std::to_string(road.sectors * 512) + " '" + old +
        "' && " + format + " && dd if='" + old + "' of='" + disk + "' bs=1M oflag=seek_bytes seek=" +
        std::to_string(kStart * 512) + " conv=notrunc,sparse status=none && rm -f '" + old + "'";
    EXPECT_EQ(0, std::system(("(" + script + ") >/dev/null 2>&1").c_str())) << road.name;
    return made[road.name] = disk;
}

// A fresh copy of the road's pristine disk, named as disk 1 of the disk map.
std::string FreshTarget(const Road& road)
{
    const std::string pristine = PristineDisk(road);
    const std::string target = pristine.substr(0, pristine.rfind('/')) + "/target.img";
    EXPECT_EQ(0, std::system(("cp --sparse=always '" + pristine + "' '" + target + "'").c_str()));
    setenv(CDiskMap::kImagesVariable, (BackupDisk::Get().Path() + ":" + target).c_str(), 1);
    return target;
}

// What the outside tools find on the partition: blkid, and the checker of the road's
// file system (the old volume and the new one are both of it).
struct Verdict {
    std::string blkidType; // empty: no file system
    std::string checker;
    bool checkerTakesIt = false;
    bool LooksWhole() const { return !blkidType.empty() || checkerTakesIt; }
};

std::ostream& operator<<(std::ostream& out, const Verdict& v)
{
    return out << "blkid finds '" << v.blkidType << "', " << v.checker << (v.checkerTakesIt ? " takes" : " refuses")
               << " it";
}

Verdict Judge(const std::string& disk, const Road& road)
{
    const std::string part = disk + ".part";
    Verdict v;
    const std::string extract = "dd if='" + disk + "' of='" + part + "' bs=1M iflag=skip_bytes,count_bytes skip=" +
                                std::to_string(kStart * 512) + " count=" + std::to_string(road.sectors * 512) +
                                " conv=sparse status=none";
    if (std::system(extract.c_str()) != 0) {
        ADD_FAILURE() << "the partition could not be read";
        return v;
    }
    v.blkidType = CommandOutput("blkid -p -o value -s TYPE '" + part + "' 2>/dev/null");
    while (!v.blkidType.empty() && v.blkidType.back() == '\n')
        v.blkidType.pop_back();
    v.checker = IsNtfs(road) ? "ntfsfix -n" : "fsck.fat -n";
    v.checkerTakesIt = std::system((v.checker + " '" + part + "' >/dev/null 2>&1").c_str()) == 0;
    std::remove(part.c_str());
    return v;
}

// Runs the road's restore in this process, watching its writes into the partition;
// with cancelAt, the run is cancelled just before that write (from 1).
_KS_PROGRESS_INFO RestoreWatched(const Road& road, const std::string& target, size_t cancelAt = 0)
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    _KS_VOLUME volume = FirstVolumeOf(engine.get(), SetOf(road.source));
    _KS_RESTORE_TARGET where = TargetOf({kStart, road.sectors});
    _KS_PROGRESS_INFO record{};
    if ((record.Result = engine->AddRestore(&volume, &where, 0)) != 0)
        return record;
    IKSRestore* running = engine.get();
    disk_write_watch::Watch(target, kStart * 512, (kStart + road.sectors) * 512, cancelAt,
                            [running] { running->UserCancel(); });
    record = ExecuteAndWait(engine.get());
    disk_write_watch::Unwatch();
    return record;
}

// The writes of the road's restore run to its end (made once), after checking that
// the run succeeds and leaves a volume its checker takes.
std::vector<disk_write_watch::Write> WritesOfWholeRun(const Road& road)
{
    static std::map<std::string, std::vector<disk_write_watch::Write>> seen;
    auto found = seen.find(road.name);
    if (found != seen.end())
        return found->second;
    const std::string target = FreshTarget(road);
    const Verdict before = Judge(target, road);
    EXPECT_EQ(before.blkidType, IsNtfs(road) ? "ntfs" : "vfat") << "the old volume: " << before;
    const _KS_PROGRESS_INFO record = RestoreWatched(road, target);
    EXPECT_EQ(record.State, RESTORE_STATE_FINISH);
    EXPECT_EQ(record.Result, 0u);
    const Verdict after = Judge(target, road);
    EXPECT_TRUE(after.checkerTakesIt) << "the restored volume: " << after;
    const std::vector<disk_write_watch::Write> writes = disk_write_watch::Writes();
    EXPECT_GE(writes.size(), 3u);
    return seen[road.name] = writes;
}

bool TouchesFirstSector(const disk_write_watch::Write& w)
{
    return w.offset < (kStart + 1) * 512 && w.offset + w.bytes > kStart * 512;
}

// Where a run is stopped: halfway through its writes, and just before each write of
// the partition's first sector after its first write (the boot sector's, whichever
// copier or resizer writes it).
std::set<size_t> StopPoints(const std::vector<disk_write_watch::Write>& writes)
{
    std::set<size_t> points = {(writes.size() + 1) / 2};
    for (size_t i = 1; i < writes.size(); ++i)
        if (TouchesFirstSector(writes[i]))
            points.insert(i + 1);
    return points;
}

TEST(RestoreStop, ACancelledRestoreLeavesNoVolumeThatLooksWholeOnAnyRoad)
{
    for (const Road& road : kRoads) {
        const std::vector<disk_write_watch::Write> writes = WritesOfWholeRun(road);
        // Halfway, and late (92 % of the writes).
        for (const size_t at : {(writes.size() + 1) / 2, writes.size() * 92 / 100}) {
            SCOPED_TRACE(std::string(road.name) + ", cancelled before write " + std::to_string(at) + " of " +
                         std::to_string(writes.size()));
            const std::string target = FreshTarget(road);
            const _KS_PROGRESS_INFO record = RestoreWatched(road, target, at);
            EXPECT_EQ(record.State, RESTORE_STATE_USER_CANCEL);
            EXPECT_EQ(KSResultKind(record.Result), KS_KIND_CANCELLED) << std::hex << record.Result;
            const Verdict v = Judge(target, road);
            EXPECT_FALSE(v.LooksWhole()) << v;
        }
    }
}

TEST(RestoreStop, AKilledRestoreLeavesNoVolumeThatLooksWholeOnAnyRoad)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Under AddressSanitizer the preloaded library comes before its run-time.
    const std::string asanOptions =
        std::string(asan != nullptr && asan[0] != 0 ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    for (const Road& road : kRoads) {
        const std::vector<disk_write_watch::Write> writes = WritesOfWholeRun(road);
        for (const size_t at : StopPoints(writes)) {
            SCOPED_TRACE(std::string(road.name) + ", killed before write " + std::to_string(at) + " of " +
                         std::to_string(writes.size()));
            const std::string target = FreshTarget(road);
            const std::map<std::string, std::string> watch = {
                {"LD_PRELOAD", RVD_WRITE_WATCH_LIBRARY},
                {"ASAN_OPTIONS", asanOptions},
                {"RVD_WATCH_DISK", target},
                {"RVD_WATCH_FIRST", std::to_string(kStart * 512)},
                {"RVD_WATCH_END", std::to_string((kStart + road.sectors) * 512)},
                {"RVD_WATCH_KILL", std::to_string(at)}};
            for (const auto& [name, value] : watch)
                setenv(name.c_str(), value.c_str(), 1);
            const std::wstring set = SetOf(road.source);
            RestoreToolProcess tool(RVD_RESTORE_TOOL, std::string(set.begin(), set.end()), kTargetDisk, kStart,
                                    road.sectors);
            for (const auto& entry : watch)
                if (entry.first != "ASAN_OPTIONS")
                    unsetenv(entry.first.c_str());
            if (asan != nullptr)
                setenv("ASAN_OPTIONS", asan, 1);
            else
                unsetenv("ASAN_OPTIONS");
            ASSERT_EQ(tool.Queued(), 0u);
            EXPECT_EQ(tool.Run(), ~0ul) << "the run was to be killed before its end";
            const Verdict v = Judge(target, road);
            EXPECT_FALSE(v.LooksWhole()) << v;
        }
    }
}
}
