// Runs over the fixture disk that exercise the set's options and the run's ends:
// split files, a password, a second version, filters, cancelling, a full disk, and a
// set written into the volume it copies.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CLogWriter.h"
#include "CommandOutput.h"
#include "KSResult.h"
#include "LoopDevice.h"
#include "KSWin32ScopedPosixCalls.h"
#include "SetChecks.h"

namespace {
struct OpenedSet {
    std::unique_ptr<IKSCofran, CofranDeleter> random, sequential;
};

// The set's last file, opened both ways.
OpenedSet OpenLast(const std::string& folder, const std::wstring& password = L"")
{
    const std::vector<std::string> files = FilesIn(folder);
    OpenedSet set;
    if (files.empty())
        return set;
    const std::wstring last = Wide(folder + "/" + files.back());
    set.random.reset(OpenSet(last, password));
    set.sequential.reset(OpenSet(last, password, KS_OPEN_SEQUENTIAL));
    return set;
}

// The set's file that holds the volume's run index, opened both ways.
OpenedSet OpenHolding(const std::string& folder, const _KS_VOLUME& volume)
{
    for (const std::string& file : FilesIn(folder)) {
        OpenedSet set;
        set.random.reset(OpenSet(Wide(folder + "/" + file), L""));
        _KS_VOLUME copy = volume;
        if (!set.random || set.random->OpenVolume(&copy) != 0)
            continue;
        set.random->CloseVolume();
        set.sequential.reset(OpenSet(Wide(folder + "/" + file), L"", KS_OPEN_SEQUENTIAL));
        return set;
    }
    return OpenedSet();
}

void ExpectFinished(const BackupOutcome& outcome, unsigned long kind)
{
    EXPECT_EQ(KS_BACKUP_STATE_FINISHED, outcome.last.State);
    EXPECT_EQ(kind, KSResultKind(outcome.last.Result)) << std::hex << outcome.last.Result;
    if (kind == 0) {
        EXPECT_EQ(0u, outcome.last.Result);
    }
}

// Writes fail with ENOSPC once this many bytes have gone to image files.
std::atomic<long long> g_roomLeft{-1};
KSWin32PosixCalls g_real;

ssize_t WriteUntilFull(int fd, const void* data, size_t size)
{
    if (g_roomLeft.load() >= 0 && static_cast<long long>(size) > g_roomLeft.load()) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = g_real.Write(fd, data, size);
    if (n > 0 && g_roomLeft.load() >= 0)
        g_roomLeft -= n;
    return n;
}

BackupRequest Fat32WholeStored(const std::string& folder)
{
    BackupRequest request;
    request.imagePath = Wide(folder + "/big.rvd");
    request.partitions = {BackupDisk::Get().fat32.index};
    request.sectorBySector = 1; // 34 MiB through the writer's buffer
    request.level = 0;
    return request;
}
}

TEST(BackupRun, SplitSetCrossesIntoNewFilesAndReadsBack)
{
    // 170 MiB stored as they are in files of 50 MiB: the full file is switched three times.
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("split");
    BackupRequest request = Fat32WholeStored(folder);
    request.partitions.assign(5, disk.fat32.index);
    request.partitions[2] = disk.ntfs.index;
    request.splitMiB = 50;
    const BackupOutcome outcome = RunBackup(request);
    ExpectFinished(outcome, 0);
    EXPECT_EQ(4u, FilesIn(folder).size());
    OpenedSet set = OpenLast(folder);
    ASSERT_TRUE(set.random && set.sequential);
    _KS_VOLUME volumes[5];
    ASSERT_EQ(0u, set.random->GetVolumes(volumes, 5));
    for (int i : {2, 4}) {
        OpenedSet holder = OpenHolding(folder, volumes[i]);
        ASSERT_TRUE(holder.random) << i;
        std::vector<std::unique_ptr<IKSCofran, CofranDeleter>> files;
        std::vector<IKSCofran*> sequential, others;
        for (const std::string& file : FilesIn(folder)) {
            files.emplace_back(OpenSet(Wide(folder + "/" + file), L"", KS_OPEN_SEQUENTIAL));
            sequential.push_back(files.back().get());
            files.emplace_back(OpenSet(Wide(folder + "/" + file), L""));
            others.push_back(files.back().get());
        }
        CheckVolume(holder.random.get(), sequential, volumes[i], i == 2 ? disk.ntfs : disk.fat32,
                    i == 2 ? KS_FS_NTFS : KS_FS_FAT32, i == 2 ? 0x07 : 0x0C, true, others);
    }
}

TEST(BackupRun, PasswordEncryptsTheSet)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("password");
    BackupRequest request;
    request.imagePath = Wide(folder + "/secret.rvd");
    request.password = L"s3cr\u00e9t";
    request.partitions = {disk.fat16.index};
    ExpectFinished(RunBackup(request), 0);
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(1u, files.size());
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectImg(1, 1, &object));
    std::unique_ptr<IKSCofran, CofranDeleter> wrong(static_cast<IKSCofran*>(object));
    const std::wstring bad = L"secret";
    EXPECT_EQ(KS_KIND_WRONG_PASSWORD,
              KSResultKind(wrong->OpenCofran(Wide(folder + "/" + files[0]).c_str(), KS_OPEN_RANDOM, bad.c_str(),
                                             static_cast<unsigned long>(bad.size() * sizeof(wchar_t)))));
    OpenedSet set = OpenLast(folder, request.password);
    ASSERT_TRUE(set.random && set.sequential);
    _KS_IMG_FILE_INFO info{};
    ASSERT_EQ(0u, set.random->GetCofranInfo(&info));
    _KS_VOLUME volume;
    ASSERT_EQ(0u, set.random->GetVolumes(&volume, 1));
    CheckVolume(set.random.get(), {set.sequential.get()}, volume, disk.fat16, KS_FS_FAT16, 0x06, true);
}

TEST(BackupRun, SetModesOneAndTwoAppendVersionsAndBothFiltersAreStored)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("append");
    BackupRequest request;
    request.imagePath = Wide(folder + "/versions.RVD");
    request.partitions = {disk.fat16.index};
    ExpectFinished(RunBackup(request), 0);
    request.setMode = 1;
    request.partitions = {disk.fat12.index};
    request.filters = {{'A', 'A', 'A', 'A', 16, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, {'B', 'B', 'B', 'B', 12, 0, 0, 0, 9, 9, 9, 9}};
    ExpectFinished(RunBackup(request), 0);
    EXPECT_EQ(2u, FilesIn(folder).size());
    OpenedSet set = OpenLast(folder);
    ASSERT_TRUE(set.random);
    _KS_IMG_FILE_INFO info{};
    ASSERT_EQ(0u, set.random->GetCofranInfo(&info));
    EXPECT_EQ(2u, info.VersionCount);
    ASSERT_EQ(28u, info.FiltersLength);
    std::vector<uint8_t> blob(28);
    ASSERT_EQ(0u, set.random->GetFilters(reinterpret_cast<_KS_FILTERS_HEAD*>(blob.data()), 28));
    const std::vector<uint8_t> expected = {'A', 'A', 'A', 'A', 28, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
                                           'B', 'B', 'B', 'B', 12, 0, 0, 0, 9, 9, 9, 9};
    EXPECT_EQ(expected, blob);
    set.random.reset();
    set.sequential.reset();

    // Set mode 2 reopens the set and appends once more.
    request.setMode = 2;
    request.filters.clear();
    ExpectFinished(RunBackup(request), 0);
    EXPECT_EQ(3u, FilesIn(folder).size());
    OpenedSet third = OpenLast(folder);
    ASSERT_TRUE(third.random);
    ASSERT_EQ(0u, third.random->GetCofranInfo(&info));
    EXPECT_EQ(3u, info.VersionCount);
}

namespace {
// What the folder held when it was last flushed: what a power cut would leave of it.
std::mutex g_flushLock;
std::string g_watchedFolder;
std::vector<std::string> g_folderAtFlush;
int g_folderFlushes = 0;

int FolderWatchingSync(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        std::lock_guard<std::mutex> hold(g_flushLock);
        g_folderAtFlush = FilesIn(g_watchedFolder);
        ++g_folderFlushes;
    }
    return ::fsync(fd);
}
} // namespace

// The cancelled run's file is deleted, and the deletion made to reach the disk: the
// folder is flushed after it, so that no file of the run comes back after a power cut.
TEST(BackupRun, CancelWhileCopyingLeavesNoFile)
{
    const std::string folder = MakeWorkFolder("cancel");
    BackupRequest request = Fat32WholeStored(folder);
    request.cancelWhen = [](const _KS_PROGRESS_INFO& p) {
        return p.State == KS_BACKUP_STATE_BITMAP && p.DoneBytes > 0;
    };
    g_watchedFolder = folder;
    g_folderFlushes = 0;
    KSWin32PosixCalls calls = KSWin32RealPosixCalls();
    calls.Sync = FolderWatchingSync;
    BackupOutcome outcome;
    {
        KSWin32ScopedPosixCalls seam(calls);
        outcome = RunBackup(request);
    }
    ExpectFinished(outcome, KS_KIND_CANCELLED);
    EXPECT_TRUE(FilesIn(folder).empty());
    std::lock_guard<std::mutex> hold(g_flushLock);
    EXPECT_GT(g_folderFlushes, 0);
    EXPECT_TRUE(g_folderAtFlush.empty()) << "the folder was last flushed before the run's file was deleted";
}

// The bytes done count what is copied of each volume, and so does the total: a
// FAT12 volume, which no file-system reader reads and which is copied whole, as
// much as the volumes copied by their used clusters.
TEST(BackupRun, ProgressEndsAtItsTotalOnEveryFileSystem)
{
    const BackupDisk& disk = BackupDisk::Get();
    const struct {
        const char* name;
        FixturePartition partition;
    } volumes[] = {{"fat12", disk.fat12}, {"fat16", disk.fat16}, {"fat32", disk.fat32}, {"ntfs", disk.ntfs}};
    for (const auto& volume : volumes) {
        SCOPED_TRACE(volume.name);
        const std::string folder = MakeWorkFolder(std::string("progress-total-") + volume.name);
        BackupRequest request;
        request.imagePath = Wide(folder + "/set.rvd");
        request.partitions = {volume.partition.index};
        uint64_t polls = 0, above = 0;
        request.cancelWhen = [&](const _KS_PROGRESS_INFO& p) {
            ++polls;
            above += p.DoneBytes > p.TotalBytes ? 1 : 0;
            return false;
        };
        const BackupOutcome outcome = RunBackup(request);
        ExpectFinished(outcome, 0);
        EXPECT_GT(outcome.last.TotalBytes, 0u);
        EXPECT_EQ(outcome.last.DoneBytes, outcome.last.TotalBytes);
        EXPECT_EQ(above, 0u) << "of " << polls << " polls";
        EXPECT_EQ(outcome.last.OverallPercent, 100u);
    }
}

TEST(BackupRun, FullDiskGivenUpLeavesNoFileAndRetriedOnceThereIsRoom)
{
    g_real = KSWin32RealPosixCalls();
    KSWin32PosixCalls calls = g_real;
    calls.Write = WriteUntilFull;
    KSWin32ScopedPosixCalls fullDisk(calls);
    {
        const std::string folder = MakeWorkFolder("full-refused");
        BackupRequest request = Fat32WholeStored(folder);
        request.onMessage = [](unsigned long, void*) -> unsigned long { return 1; };
        g_roomLeft = 12 << 20;
        const BackupOutcome outcome = RunBackup(request);
        ExpectFinished(outcome, KS_KIND_TARGET_FULL);
        EXPECT_EQ(std::vector<unsigned long>{KS_BACKUP_MSG_TARGET_FULL}, outcome.messages);
        EXPECT_TRUE(FilesIn(folder).empty());
    }
    {
        const std::string folder = MakeWorkFolder("full-retried");
        BackupRequest request = Fat32WholeStored(folder);
        request.onMessage = [](unsigned long message, void*) -> unsigned long {
            if (message != KS_BACKUP_MSG_TARGET_FULL)
                return 2;
            g_roomLeft = -1; // room is made
            return 0;
        };
        g_roomLeft = 12 << 20;
        const BackupOutcome outcome = RunBackup(request);
        ExpectFinished(outcome, 0);
        EXPECT_EQ(std::vector<unsigned long>{KS_BACKUP_MSG_TARGET_FULL}, outcome.messages);
        OpenedSet set = OpenLast(folder);
        ASSERT_TRUE(set.random && set.sequential);
        _KS_VOLUME volume;
        ASSERT_EQ(0u, set.random->GetVolumes(&volume, 1));
        CheckVolume(set.random.get(), {set.sequential.get()}, volume, BackupDisk::Get().fat32, KS_FS_FAT32, 0x0C,
                    true);
    }
    g_roomLeft = -1;
}

TEST(BackupRun, AFreeSpaceItemIsRefusedBeforeAnyFileIsWritten)
{
    const BackupDisk& disk = BackupDisk::Get();
    ASSERT_NE(UINT32_MAX, disk.freeSpaceIndex) << "the fixture disk has free space the enumeration lists";
    const std::vector<std::vector<uint32_t>> sources = {
        {disk.freeSpaceIndex},
        {disk.fat16.index, disk.freeSpaceIndex},
    };
    for (const std::vector<uint32_t>& partitions : sources) {
        const std::string folder = MakeWorkFolder("free-space");
        BackupRequest request;
        request.imagePath = Wide(folder + "/free.rvd");
        request.partitions = partitions;
        const BackupOutcome outcome = RunBackup(request);
        ExpectFinished(outcome, KS_KIND_BAD_ARGUMENT);
        EXPECT_TRUE(FilesIn(folder).empty()) << partitions.size();
    }
}

TEST(BackupTool, BacksUpFromItsCommandLineOnlyOverDiskImages)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("tool");
    const std::string tool = BACKUP_TOOL_FILE;
    EXPECT_NE(0, std::system(("env -u RVD_DISK_IMAGES '" + tool + "' '" + folder + "/t.rvd' 0:" +
                              std::to_string(disk.fat16.index) + " >/dev/null 2>&1")
                                 .c_str()));
    EXPECT_TRUE(FilesIn(folder).empty());
    EXPECT_EQ(0, std::system(("RVD_DISK_IMAGES='" + disk.Path() + "' '" + tool + "' --comment demo '" + folder +
                              "/t.rvd' 0:" + std::to_string(disk.fat16.index) + " 0:" +
                              std::to_string(disk.fat12.index) + " >/dev/null 2>&1")
                                 .c_str()));
    OpenedSet set = OpenLast(folder);
    ASSERT_TRUE(set.random);
    _KS_IMG_FILE_INFO info{};
    ASSERT_EQ(0u, set.random->GetCofranInfo(&info));
    EXPECT_EQ(2u, info.VolumeCount);
}

// The request of a set of one version of the FAT16 volume, name in folder, made.
BackupRequest BackedUpFat16(const std::string& folder, const std::string& name)
{
    BackupRequest request;
    request.imagePath = Wide(folder + "/" + name);
    request.partitions = {BackupDisk::Get().fat16.index};
    ExpectFinished(RunBackup(request), 0);
    return request;
}

TEST(BackupRun, ACancelledAppendLeavesTheEarlierVersionIntact)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("append-cancel");
    const BackupRequest request = BackedUpFat16(folder, "keep.RVD");
    const std::vector<std::string> before = FilesIn(folder);

    BackupRequest append = Fat32WholeStored(folder);
    append.imagePath = request.imagePath;
    append.setMode = 1;
    append.cancelWhen = [](const _KS_PROGRESS_INFO& p) {
        return p.State == KS_BACKUP_STATE_BITMAP && p.DoneBytes > 0;
    };
    ExpectFinished(RunBackup(append), KS_KIND_CANCELLED);
    EXPECT_EQ(before, FilesIn(folder));
    OpenedSet set = OpenLast(folder);
    ASSERT_TRUE(set.random && set.sequential);
    _KS_IMG_FILE_INFO info{};
    ASSERT_EQ(0u, set.random->GetCofranInfo(&info));
    EXPECT_EQ(1u, info.VersionCount);
    _KS_VOLUME volume;
    ASSERT_EQ(0u, set.random->GetVolumes(&volume, 1));
    CheckVolume(set.random.get(), {set.sequential.get()}, volume, disk.fat16, KS_FS_FAT16, 0x06, true);
}

namespace {
int FolderFlushFailingSync(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
} // namespace

// The folder cannot be flushed once the run's last file ends with its tail (its data
// already on the disk): the file's entry might not outlive a power cut, so the run
// does not say it succeeded. It fails, its file goes, and the set is as it was
// before: no file for a first backup, the earlier version alone for an append.
TEST(BackupRun, AFolderFlushThatFailsAfterTheLastFileEndsTheRunAsAFailure)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("folder-flush");
    BackupRequest request;
    request.imagePath = Wide(folder + "/flush.RVD");
    request.partitions = {disk.fat16.index};
    KSWin32PosixCalls calls = KSWin32RealPosixCalls();
    calls.Sync = FolderFlushFailingSync;
    {
        KSWin32ScopedPosixCalls seam(calls);
        const BackupOutcome first = RunBackup(request);
        EXPECT_EQ(KS_BACKUP_STATE_FINISHED, first.last.State);
        EXPECT_NE(0u, KSResultKind(first.last.Result)) << "a first backup";
    }
    EXPECT_TRUE(FilesIn(folder).empty());

    ExpectFinished(RunBackup(request), 0);
    const std::vector<std::string> before = FilesIn(folder);
    request.setMode = 1;
    {
        KSWin32ScopedPosixCalls seam(calls);
        const BackupOutcome append = RunBackup(request);
        EXPECT_NE(0u, KSResultKind(append.last.Result)) << "an append";
    }
    EXPECT_EQ(before, FilesIn(folder));
    OpenedSet set = OpenLast(folder);
    ASSERT_TRUE(set.random);
    _KS_IMG_FILE_INFO info{};
    ASSERT_EQ(0u, set.random->GetCofranInfo(&info));
    EXPECT_EQ(1u, info.VersionCount);
}

// A set whose last file has a lock file of a backup on another machine beside it
// (left by a writer on a file system without byte-range locks) is refused as in use
// before any file is touched, and the log names that lock file and its machine, so
// that the user can remove it once no backup runs there.
TEST(BackupRun, ASetHeldByALockFileOfAnotherMachineIsRefusedNamingIt)
{
    const std::string folder = MakeWorkFolder("held-elsewhere");
    BackupRequest request = BackedUpFat16(folder, "held.RVD");
    {
        std::ofstream lock(folder + "/held.RVD.lock");
        lock << "image set writer\nmachine=another-machine.example\nprocess=4321\nstarted=0\n";
    }
    const std::string before = CommandOutput("cd '" + folder + "' && sha256sum *");
    request.setMode = 1;
    CLogWriter::StartCapture();
    const BackupOutcome refused = RunBackup(request);
    const std::vector<std::string> log = CLogWriter::Captured();
    CLogWriter::StopCapture();
    EXPECT_EQ(0x25Du, KSResultKind(refused.last.Result)) << std::hex << refused.last.Result;
    EXPECT_EQ(before, CommandOutput("cd '" + folder + "' && sha256sum *")) << "no file is touched";
    const std::string named = "The image set is held by the lock file \"" + folder +
                              "/held.RVD.lock\" of a backup on the machine \"another-machine.example\" "
                              "(process 4321). If no backup of this set runs there, delete that file and try again.";
    bool found = false;
    for (const std::string& line : log)
        found = found || line.find(named) != std::string::npos;
    EXPECT_TRUE(found) << "the log names the lock file and its machine";
}

// A partition of a copy of the fixture disk, mounted through a loop device from its
// offset (as the recovery scripts mount partitions), is backed up into a folder on
// itself: by file system and sector by sector alike the run is refused (kind 0x258)
// with no file left, since the volume would be read while the set grows in it and no
// snapshot holds it still. Another partition backs up into the same folder.
TEST(BackupRun, AVolumeIsNeverBackedUpIntoAFileOnItself)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("onto-itself");
    const std::string copy = folder + "/disk.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + copy + "'").c_str()));
    setenv(CDiskMap::kImagesVariable, copy.c_str(), 1);
    // NTFS through ntfs-3g where FUSE is usable; else the FAT32 partition through the kernel.
    const struct {
        const FixturePartition* partition;
        const char* options;
    } mounts[] = {{&disk.ntfs, "-t ntfs-3g"}, {&disk.fat32, "-t vfat"}};
    for (const auto& m : mounts) {
        const FixturePartition& p = *m.partition;
        LoopDevice loop(copy, p.start * 512, p.sectors * 512);
        if (loop.Device().empty())
            GTEST_SKIP() << "no loop device can be made here";
        MountedDevice mounted(loop.Device(), folder + "/volume", m.options);
        if (!mounted.Mounted())
            continue;
        SCOPED_TRACE(m.options);
        const std::string sets = folder + "/volume/sets";
        ASSERT_EQ("", CommandOutput("mkdir -p '" + sets + "' 2>&1"));
        for (const uint32_t sectorBySector : {0u, 1u}) {
            SCOPED_TRACE(sectorBySector != 0 ? "sector by sector" : "by file system");
            BackupRequest request;
            request.imagePath = Wide(sets + "/self.rvd");
            request.partitions = {p.index};
            request.level = 6;
            request.sectorBySector = sectorBySector;
            const BackupOutcome outcome = RunBackup(request);
            ExpectFinished(outcome, 0x258);
            EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_BACKUP), KSResultModule(outcome.last.Result));
            EXPECT_TRUE(FilesIn(sets).empty());
        }
        BackupRequest other;
        other.imagePath = Wide(sets + "/other.rvd");
        other.partitions = {disk.fat16.index};
        ExpectFinished(RunBackup(other), 0);
        return;
    }
    GTEST_SKIP() << "neither partition can be mounted here";
}
