// No two runs write one range of a disk, and no run reads a range another writes:
// a restore holds its partition from its queueing call to the end of its run, a
// backup holds what it reads, and the run that comes second is refused with kind
// 0x25C before it writes a byte, in this process or in another (RestoreTool), while
// other partitions of the same disk stay free; a check holds the partition its set
// lies on as a restore does. A target that cannot be written (a
// file, or a block device set read-only) is refused when it is queued with kind
// 0x257. Judged by fsck.fat, mtools and sha256.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "FakeLoopRoot.h"
#include "KSResult.h"
#include "LoopDevice.h"
#include "NewestVersionCheck.h"
#include "RangeLockProcess.h"
#include "RestoreFixture.h"
#include "RestoreToolProcess.h"

namespace {

constexpr unsigned long kInUse = 0x25C;
constexpr unsigned long kWriteProtected = 0x257;

struct HoldSets {
    std::string folder;
    std::wstring fat16, fat32;
};

const HoldSets& HoldSetsMade()
{
    static const HoldSets sets = [] {
        const BackupDisk& disk = BackupDisk::Get();
        HoldSets s;
        s.folder = MakeWorkFolder("restore-disk-hold");
        setenv(CDiskMap::kImagesVariable, disk.Path().c_str(), 1);
        s.fat16 = BackUpPartitionSet(s.folder + "/fat16", disk.fat16.index);
        s.fat32 = BackUpPartitionSet(s.folder + "/fat32", disk.fat32.index);
        return s;
    }();
    return sets;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string Sha256Of(const std::string& file) { return CommandOutput("sha256sum < '" + file + "'"); }

RestoreEngine MakeEngine()
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    return RestoreEngine(static_cast<IKSRestore*>(object));
}

// The set's first volume queued onto the partition of disk: the queueing call's result.
unsigned long Queue(IKSRestore* engine, const std::wstring& set, const FixturePartition& p, unsigned disk = kTargetDisk)
{
    _KS_VOLUME volume = FirstVolumeOf(engine, set);
    _KS_RESTORE_TARGET target = TargetOf(p);
    target.DiskNumber = static_cast<uint8_t>(disk);
    return engine->AddRestore(&volume, &target, 0);
}

// The partition's bytes in a file of their own, for the outside tools.
std::string PartitionFile(const std::string& disk, const FixturePartition& p, const std::string& out)
{
    EXPECT_EQ(0, std::system(("dd if='" + disk + "' of='" + out + "' bs=512 skip=" + std::to_string(p.start) +
                              " count=" + std::to_string(p.sectors) + " status=none")
                                 .c_str()));
    return out;
}

void ExpectRestored(const std::string& target, const FixturePartition& p, const std::string& folder)
{
    ExpectSameFat(PartitionFile(target, p, folder + "/restored.img"),
                  PartitionFile(BackupDisk::Get().Path(), p, folder + "/original.img"), folder);
}

::testing::AssertionResult RefusedInUse(unsigned long result, unsigned long module)
{
    if (KSResultKind(result) == kInUse && KSResultModule(result) == module)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "result 0x" << std::hex << result << ", not kind 0x25C of module " << module;
}

TEST(RestoreDiskHold, OfTwoRestoresOntoOnePartitionTheSecondIsRefusedBeforeItWrites)
{
    const HoldSets& sets = HoldSetsMade();
    const FixturePartition& fat16 = BackupDisk::Get().fat16;
    const std::string target = MakeTargetDisk(sets.folder);
    const std::string untouched = Sha256Of(target);

    // Another program queued first: this one is refused, and that one's run ends whole.
    {
        RestoreToolProcess other(RVD_RESTORE_TOOL, Narrow(sets.fat16), kTargetDisk, fat16.start, fat16.sectors);
        ASSERT_EQ(0u, other.Queued());
        RestoreEngine engine = MakeEngine();
        EXPECT_TRUE(RefusedInUse(Queue(engine.get(), sets.fat16, fat16), KS_MODULE_RESTORE));
        EXPECT_EQ(untouched, Sha256Of(target)) << "nothing was written by the refused restore";
        EXPECT_EQ(0u, other.Run());
    }
    ExpectRestored(target, fat16, sets.folder);

    // This process queued first: the other program is refused, this run ends whole.
    const std::string restored = Sha256Of(target);
    {
        RestoreEngine engine = MakeEngine();
        ASSERT_EQ(0u, Queue(engine.get(), sets.fat16, fat16));
        RestoreToolProcess other(RVD_RESTORE_TOOL, Narrow(sets.fat16), kTargetDisk, fat16.start, fat16.sectors);
        EXPECT_TRUE(RefusedInUse(other.Queued(), KS_MODULE_RESTORE));
        other.GiveUp();
        EXPECT_EQ(restored, Sha256Of(target)) << "nothing was written by the refused restore";
        EXPECT_EQ(0u, ExecuteAndWait(engine.get()).Result);
        // The run's end gives the partition back: the engine queues it again.
        EXPECT_EQ(0u, Queue(engine.get(), sets.fat16, fat16));
    }
    ExpectRestored(target, fat16, sets.folder);

    // A holder that is killed holds nothing any more.
    RestoreToolProcess killed(RVD_RESTORE_TOOL, Narrow(sets.fat16), kTargetDisk, fat16.start, fat16.sectors);
    ASSERT_EQ(0u, killed.Queued());
    killed.Kill();
    RestoreEngine engine = MakeEngine();
    EXPECT_EQ(0u, Queue(engine.get(), sets.fat16, fat16));
}

TEST(RestoreDiskHold, AnotherPartitionOfTheSameDiskIsRestoredWhileTheFirstRuns)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string target = MakeTargetDisk(sets.folder);
    RestoreToolProcess other(RVD_RESTORE_TOOL, Narrow(sets.fat16), kTargetDisk, disk.fat16.start, disk.fat16.sectors);
    ASSERT_EQ(0u, other.Queued());
    other.Start();
    RestoreEngine engine = MakeEngine();
    ASSERT_EQ(0u, Queue(engine.get(), sets.fat32, disk.fat32));
    EXPECT_EQ(0u, ExecuteAndWait(engine.get()).Result);
    EXPECT_EQ(0u, other.Finish());
    ExpectRestored(target, disk.fat16, sets.folder);
    ExpectRestored(target, disk.fat32, sets.folder);
}

// A copy of the fixture disk named as disk 0: the holds of these tests must not meet
// the backups other test programs make of the fixture itself at the same time.
std::string FixtureCopyAsDiskZero(const std::string& folder)
{
    const std::string copy = folder + "/fixture-copy.img";
    EXPECT_EQ(0, std::system(("cp --sparse=always '" + BackupDisk::Get().Path() + "' '" + copy + "'").c_str()));
    setenv(CDiskMap::kImagesVariable, copy.c_str(), 1);
    return copy;
}

// The restore here is only queued, never run: the disk it holds stays as it is.
TEST(RestoreDiskHold, ABackupOfAPartitionARestoreHoldsIsRefusedAndOthersAreRead)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string source = FixtureCopyAsDiskZero(sets.folder);
    const std::string untouched = Sha256Of(source);
    RestoreToolProcess other(RVD_RESTORE_TOOL, Narrow(sets.fat16), 0, disk.fat16.start, disk.fat16.sectors);
    ASSERT_EQ(0u, other.Queued());

    const struct {
        const char* what;
        uint32_t partition;
        bool refused;
    } cases[] = {{"the partition the restore holds", disk.fat16.index, true},
                 {"another partition of the disk", disk.fat32.index, false}};
    for (const auto& c : cases) {
        const std::string folder = sets.folder + "/backup-" + std::to_string(c.partition);
        ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
        BackupRequest request;
        request.imagePath = Wide(folder + "/held.rvd");
        request.partitions = {c.partition};
        const unsigned long result = RunBackup(request).last.Result;
        if (c.refused) {
            EXPECT_TRUE(RefusedInUse(result, KS_MODULE_BACKUP)) << c.what;
            EXPECT_TRUE(FilesIn(folder).empty()) << c.what << ": no file of a set is left";
        } else {
            EXPECT_EQ(0u, result) << c.what;
        }
    }
    other.GiveUp();
    const std::string folder = sets.folder + "/backup-after";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
    BackupRequest request;
    request.imagePath = Wide(folder + "/free.rvd");
    request.partitions = {disk.fat16.index};
    EXPECT_EQ(0u, RunBackup(request).last.Result) << "the restore given up holds nothing";
    EXPECT_EQ(untouched, Sha256Of(source));
}

// Whether another process holds sectors [first, first + count) of file shared (a
// write lock would conflict with it).
bool HeldByAnother(const std::string& file, uint64_t first, uint64_t count)
{
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<off_t>(first * 512);
    probe.l_len = static_cast<off_t>(count * 512);
    const bool held = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    close(fd);
    return held;
}

// The backup program (BackupTool) run with args, and stopped (SIGSTOP) once it is seen
// holding sectors [first, first + count) of file, so that another run meets it there.
struct HoldingBackup {
    pid_t pid = -1;
    bool met = false; // seen holding them; false when it ended first
};

HoldingBackup StartBackupToolUntilItHolds(std::vector<std::string> args, const std::string& file, uint64_t first,
                                          uint64_t count)
{
    HoldingBackup run;
    run.pid = fork();
    if (run.pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    for (int status = 0; run.pid > 0 && !run.met && waitpid(run.pid, &status, WNOHANG) == 0;) {
        if (HeldByAnother(file, first, count)) {
            kill(run.pid, SIGSTOP);
            run.met = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return run;
}

// Lets the stopped backup go on: whether it ended whole.
bool BackupToolEndsWhole(const HoldingBackup& run)
{
    kill(run.pid, SIGCONT);
    int status = 0;
    return waitpid(run.pid, &status, 0) == run.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The caller that writes the disk's partition table before the run (the console, on
// every partition and disk restore and clone) marks the items so; the run then holds
// the table's sectors from its queueing on. Another program's lock on them refuses it,
// an item that writes no table is not refused by it, and the run's end gives them back.
TEST(RestoreDiskHold, AnItemWhoseTableIsWrittenHoldsTheTableSectors)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string target = MakeTargetDisk(sets.folder);
    const uint64_t extendedRecord = disk.fat16.start - 2048; // where sfdisk put the logical one's record
    const struct {
        const char* what;
        uint64_t lockedSector, lockedSectors;
        bool tableWritten;
        bool refused;
    } cases[] = {
        {"another program holds the boot track", 0, 63, true, true},
        {"another program holds the boot track, no table is written", 0, 63, false, false},
        {"another program holds the extended boot record", extendedRecord, 1, true, true},
        {"another program holds a sector of no table", 200, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Sha256Of(target);
        RangeLockProcess other(target, c.lockedSector * 512, c.lockedSectors * 512);
        ASSERT_TRUE(other.Held());
        RestoreEngine engine = MakeEngine();
        _KS_VOLUME volume = FirstVolumeOf(engine.get(), sets.fat32);
        _KS_RESTORE_TARGET item = TargetOf(disk.fat32);
        item.PatchHiddenSectors = 1; // a primary partition
        item.TableWritten = c.tableWritten ? 1 : 0;
        const unsigned long result = engine->AddRestore(&volume, &item, 0);
        if (c.refused)
            EXPECT_TRUE(RefusedInUse(result, KS_MODULE_RESTORE));
        else
            EXPECT_EQ(0u, result) << std::hex << result;
        EXPECT_EQ(before, Sha256Of(target)) << "nothing is written at queueing";
    }

    // Queued, the item holds the boot track against others until its run ends.
    RestoreEngine engine = MakeEngine();
    _KS_VOLUME volume = FirstVolumeOf(engine.get(), sets.fat32);
    _KS_RESTORE_TARGET item = TargetOf(disk.fat32);
    item.PatchHiddenSectors = 1;
    item.TableWritten = 1;
    ASSERT_EQ(0u, engine->AddRestore(&volume, &item, 0));
    EXPECT_TRUE(HeldByAnother(target, 0, 63)) << "the boot track is held from the queueing on";
    EXPECT_TRUE(HeldByAnother(target, extendedRecord, 1)) << "and the extended boot record";
    EXPECT_EQ(0u, ExecuteAndWait(engine.get()).Result);
    EXPECT_FALSE(HeldByAnother(target, 0, 63)) << "the run's end gives it back";
    ExpectRestored(target, disk.fat32, sets.folder);
}

// The backup program (BackupTool) is stopped while it holds the disk, so that the
// restore meets it there; then it goes on and ends whole.
TEST(RestoreDiskHold, ARestoreOntoAPartitionABackupReadsIsRefused)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string source = FixtureCopyAsDiskZero(sets.folder);
    const std::string untouched = Sha256Of(source);
    const std::string folder = sets.folder + "/backup-program";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
    const std::string image = folder + "/whole.rvd";
    std::vector<std::string> args = {RVD_BACKUP_TOOL, image};
    // Every partition, the one the restore asks for last: the run lasts long enough to be met.
    for (uint32_t index : {disk.ntfs.index, disk.fat32.index, disk.fat12.index, disk.fat16.index})
        args.push_back("0:" + std::to_string(index));
    const HoldingBackup backup = StartBackupToolUntilItHolds(args, source, disk.fat16.start, disk.fat16.sectors);
    ASSERT_NE(-1, backup.pid);
    if (backup.met) {
        RestoreEngine engine = MakeEngine();
        EXPECT_TRUE(RefusedInUse(Queue(engine.get(), sets.fat16, disk.fat16, 0), KS_MODULE_RESTORE));
        EXPECT_TRUE(BackupToolEndsWhole(backup)) << "the backup ends whole";
        EXPECT_FALSE(FilesIn(folder).empty());
    }
    // The hold lasts from before the first partition is read to the end of the last:
    // seconds, against a probe every millisecond.
    EXPECT_TRUE(backup.met) << "the backup program was never seen holding the partition it reads";
    EXPECT_EQ(untouched, Sha256Of(source)) << "the refused restore wrote nothing";
}

// While a run reads a set from a partition of a disk the engines see (a restore), or
// writes a set into one (a backup), another run's restore onto that partition is
// refused before it writes a byte. The partition is one of a disk-image file as the
// recovery scripts loop-mount it (FakeLoopRoot): every file of the test's own file
// system lies on the target's FAT32 partition; the set restored over it is read from
// another file system (a copy in /dev/shm), so that only the other run's hold stands
// in its way.
TEST(RestoreDiskHold, ThePartitionARunReadsASetFromOrWritesItIntoIsNotRestoredOver)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = sets.folder + "/set-partition";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/backup'").c_str()));
    char made[] = "/dev/shm/restore-hold-XXXXXX";
    if (mkdtemp(made) == nullptr)
        GTEST_SKIP() << "no file system apart from the tests' own";
    const std::string apart = made;
    const std::string fat32Folder = Narrow(sets.fat32).substr(0, Narrow(sets.fat32).rfind('/'));
    ASSERT_EQ(0, std::system(("cp '" + fat32Folder + "'/* '" + apart + "/'").c_str()));
    const std::wstring fat32Apart = Wide(apart + Narrow(sets.fat32).substr(fat32Folder.size()));
    const std::string target = MakeTargetDisk(folder);
    const std::string untouched = Sha256Of(target);
    FakeLoopRoot root(folder + "/root", sets.folder, target, disk.fat32);
    {
        // A restore in another program reads its set from there onto another partition.
        RestoreToolProcess reader(RVD_RESTORE_TOOL, Narrow(sets.fat16), kTargetDisk, disk.fat16.start,
                                  disk.fat16.sectors);
        ASSERT_EQ(0u, reader.Queued());
        RestoreEngine engine = MakeEngine();
        EXPECT_TRUE(RefusedInUse(Queue(engine.get(), fat32Apart, disk.fat32), KS_MODULE_RESTORE))
            << "a restore onto the partition the set is read from";
        reader.GiveUp();
        EXPECT_EQ(0u, Queue(engine.get(), fat32Apart, disk.fat32)) << "once the reader has gone";
    }
    EXPECT_EQ(untouched, Sha256Of(target)) << "nothing was written";

    // A backup in another program writes its set there.
    const std::vector<std::string> args = {RVD_BACKUP_TOOL, folder + "/backup/grown.rvd",
                                           "0:" + std::to_string(disk.ntfs.index),
                                           "0:" + std::to_string(disk.fat32.index)};
    const HoldingBackup backup = StartBackupToolUntilItHolds(args, target, disk.fat32.start, disk.fat32.sectors);
    ASSERT_NE(-1, backup.pid);
    if (backup.met) {
        RestoreEngine engine = MakeEngine();
        EXPECT_TRUE(RefusedInUse(Queue(engine.get(), fat32Apart, disk.fat32), KS_MODULE_RESTORE))
            << "a restore onto the partition the set is written into";
        EXPECT_TRUE(BackupToolEndsWhole(backup)) << "the backup ends whole";
    }
    EXPECT_TRUE(backup.met) << "the backup program was never seen holding the partition it writes into";
    EXPECT_EQ(untouched, Sha256Of(target)) << "nothing was written";
    std::system(("rm -rf '" + apart + "'").c_str());
}

// A check reads its set from the partition the set lies on for its whole run: a
// restore onto that partition, queued while the check runs, is refused before it
// writes a byte, and the check's end gives the partition back; a check of a set on
// a partition a restore holds is refused in turn. The set (copies of a FAT16 volume
// in two files) lies on the target's FAT32 partition as the test above arranges it;
// one of its files is put aside, so that the check stops in the middle of its run to
// ask for it, and the answer queues the restore, then puts the file back. The set
// restored over the partition is read from another file system.
TEST(RestoreDiskHold, ThePartitionACheckReadsItsSetFromIsNotRestoredOver)
{
    const HoldSets& sets = HoldSetsMade();
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = sets.folder + "/check-partition";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/checked'").c_str()));
    char made[] = "/dev/shm/check-hold-XXXXXX";
    if (mkdtemp(made) == nullptr)
        GTEST_SKIP() << "no file system apart from the tests' own";
    const std::string apart = made;
    ASSERT_EQ(0, std::system(("cp '" + Narrow(sets.fat32) + "' '" + apart + "/fat32.rvd'").c_str()));
    const std::wstring fat32Apart = Wide(apart + "/fat32.rvd");

    const std::string target = MakeTargetDisk(folder);
    const std::vector<std::string> files = BackUpSplitCopies(folder + "/checked", disk.fat16.index, 4);
    ASSERT_EQ(2u, files.size()) << "a set of two files";
    const std::string aside = folder + "/checked/" + files[0];
    ASSERT_EQ(0, std::rename(aside.c_str(), (folder + "/" + files[0]).c_str()));
    const std::string untouched = Sha256Of(target);

    FakeLoopRoot root(folder + "/root", sets.folder, target, disk.fat32);
    unsigned long queuedDuring = ~0ul;
    int asked = 0;
    const NewestVersionCheck checked = CheckNewestVersionAnswering(
        Wide(folder + "/checked/" + files.back()), [&](unsigned long message, void*) -> unsigned long {
            if (message != KS_IMG_MSG_LOCATE_FILE || asked++ != 0)
                return KS_RESULT(KS_MODULE_CONSOLE, 0x607);
            RestoreEngine engine = MakeEngine();
            queuedDuring = Queue(engine.get(), fat32Apart, disk.fat32);
            return static_cast<unsigned long>(std::rename((folder + "/" + files[0]).c_str(), aside.c_str()));
        });
    EXPECT_EQ(1, asked) << "the check asked for the file put aside";
    EXPECT_TRUE(RefusedInUse(queuedDuring, KS_MODULE_RESTORE)) << "a restore onto the partition the check reads";
    EXPECT_EQ(0u, checked.result) << std::hex << checked.result;
    EXPECT_EQ(untouched, Sha256Of(target)) << "nothing was written";

    RestoreEngine engine = MakeEngine();
    EXPECT_EQ(0u, Queue(engine.get(), fat32Apart, disk.fat32)) << "once the check has ended";
    // The other way round: while that restore holds the partition, a check of the set
    // on it is refused rather than read files being overwritten.
    const NewestVersionCheck refused = CheckNewestVersion(Wide(folder + "/checked/" + files.back()));
    EXPECT_TRUE(RefusedInUse(refused.result, KS_MODULE_CHECKER)) << "a check of the set on the partition restored";
    engine.reset();
    EXPECT_EQ(0u, CheckNewestVersion(Wide(folder + "/checked/" + files.back())).result) << "once it is given up";
    std::system(("rm -rf '" + apart + "'").c_str());
}

// As root a file of mode 0444 still opens for writing, so that case runs the restore
// program as the user "nobody"; the immutable flag stops root as well.
TEST(RestoreDiskHold, ATargetThatCannotBeWrittenIsRefusedWhenQueued)
{
    const HoldSets& sets = HoldSetsMade();
    const FixturePartition& fat16 = BackupDisk::Get().fat16;
    // A folder every user can reach: the restore program may run as "nobody".
    char made[] = "/tmp/restore-read-only-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(made));
    const std::string folder = made;
    ASSERT_EQ(0, chmod(folder.c_str(), 0755));
    const std::string set = folder + "/set.rvd";
    ASSERT_EQ(0, std::system(("cp '" + Narrow(sets.fat16) + "' '" + set + "' && chmod 0644 '" + set + "'").c_str()));
    const std::string target = MakeTargetDisk(folder);
    const std::string before = Sha256Of(target);

    const struct {
        const char* what;
        const char* make;
        const char* undo;
    } cases[] = {{"mode 0444", "chmod 0444", "chmod 0644"}, {"the immutable flag", "chattr +i", "chattr -i"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::system((std::string(c.make) + " '" + target + "' 2>/dev/null").c_str()) != 0) {
            std::printf("skipped %s: the file system of /tmp does not keep it\n", c.what);
            continue;
        }
        const bool asNobody = geteuid() == 0 && std::string(c.make) == "chmod 0444";
        unsigned long result;
        if (asNobody) {
            RestoreToolProcess other(RVD_RESTORE_TOOL, set, kTargetDisk, fat16.start, fat16.sectors, 65534);
            result = other.Queued();
        } else {
            RestoreEngine engine = MakeEngine();
            result = Queue(engine.get(), Wide(set), fat16);
        }
        EXPECT_EQ(kWriteProtected, KSResultKind(result)) << std::hex << result;
        EXPECT_EQ(KS_MODULE_RESTORE, KSResultModule(result)) << std::hex << result;
        EXPECT_EQ(before, Sha256Of(target)) << "the disk is untouched";
        std::system((std::string(c.undo) + " '" + target + "'").c_str());
    }
    // Writable again, the same restore is taken.
    RestoreEngine engine = MakeEngine();
    EXPECT_EQ(0u, Queue(engine.get(), Wide(set), fat16));
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The machine's disks, as this process and its children see them while it lives: the
// one disk "sdz" of a made-up /sys/block under RVD_ENV_ROOT, whose /dev node is the
// given block device. The disk-image list is put aside meanwhile.
class OneMachineDisk {
public:
    OneMachineDisk(const std::string& root, const std::string& device)
    {
        const char* images = std::getenv(CDiskMap::kImagesVariable);
        hadImages_ = images != nullptr;
        if (hadImages_)
            images_ = images;
        const std::string sectors = CommandOutput("blockdev --getsz '" + device + "'");
        EXPECT_EQ("", CommandOutput("rm -rf '" + root + "' && mkdir -p '" + root + "/sys/block/sdz/device' '" + root +
                                    "/dev' && ln -s '" + device + "' '" + root + "/dev/sdz' && printf '%s' '" +
                                    sectors.substr(0, sectors.find('\n')) + "' > '" + root + "/sys/block/sdz/size'"));
        unsetenv(CDiskMap::kImagesVariable);
        setenv(CDiskMap::kRootVariable, root.c_str(), 1);
    }
    ~OneMachineDisk()
    {
        unsetenv(CDiskMap::kRootVariable);
        if (hadImages_)
            setenv(CDiskMap::kImagesVariable, images_.c_str(), 1);
    }

private:
    OneMachineDisk(const OneMachineDisk&) = delete;
    OneMachineDisk& operator=(const OneMachineDisk&) = delete;
    bool hadImages_ = false;
    std::string images_;
};

// A block device set read-only still opens for writing on Linux, and only its writes
// fail: the queueing call asks the device, and refuses the restore before a byte is
// written. Set writable again, the same restore is taken.
TEST(RestoreDiskHold, AReadOnlyBlockDeviceIsRefusedWhenQueued)
{
    const HoldSets& sets = HoldSetsMade();
    const FixturePartition& fat16 = BackupDisk::Get().fat16;
    const std::string folder = sets.folder + "/read-only-device";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
    const std::string target = MakeTargetDisk(folder);
    LoopDevice loop(target);
    if (loop.Device().empty())
        GTEST_SKIP() << "no loop device can be made here";
    ASSERT_EQ("", CommandOutput("blockdev --setro '" + loop.Device() + "' 2>&1"));
    const std::string before = Sha256Of(target);
    {
        OneMachineDisk disk(folder + "/root", loop.Device());
        RestoreEngine engine = MakeEngine();
        const unsigned long refused = Queue(engine.get(), sets.fat16, fat16, 0);
        EXPECT_EQ(kWriteProtected, KSResultKind(refused)) << std::hex << refused;
        EXPECT_EQ(KS_MODULE_RESTORE, KSResultModule(refused)) << std::hex << refused;
        EXPECT_EQ(before, Sha256Of(target)) << "the device is untouched";

        ASSERT_EQ("", CommandOutput("blockdev --setrw '" + loop.Device() + "' 2>&1"));
        EXPECT_EQ(0u, Queue(engine.get(), sets.fat16, fat16, 0));
    }
}

} // namespace
