// A backup killed while it appends a version: the backup tool, run as a child process
// over a copy of the fixture disk, is stopped at a chosen byte of its new file and
// killed there with SIGKILL. The set's finished version stays whole and is what the
// restore engine lists and restores and the checker checks; the checker says which
// newer file was never finished; the next append, and a new backup to the set's
// path, write their file in the unfinished one's place. A backup stopped alive in the
// middle of its file holds the set: a second backup to it is refused as in use, and
// the checker says the newer file is being written. Restored volumes are judged by
// fsck.fat and mtools. A cancelled backup whose file cannot be deleted leaves no
// version that looks finished.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CLogWriter.h"
#include "CommandOutput.h"
#include "IKSRestore.h"
#include "KSImageFormat.h"
#include "KSResult.h"
#include "KilledBackup.h"
#include "NewestVersionCheck.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"
#include "SetDamage.h"
#include "SetRoads.h"

namespace {

constexpr unsigned long kNewerVersionUnfinished = 0x06A; // the checker's kind
constexpr unsigned long kSetInUse = 0x25D;

unsigned long BackupToolResult(const BackupToolRun& run, const std::string& environment = "")
{
    return BackupToolResultIn(BackupToolOutput(run, environment));
}

off_t CrashFileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

class CrashedAppend : public ::testing::Test {
protected:
    // A copy of the fixture disk whose FAT16 volume is backed up as version 0
    // ("VER.RVD", every sector, uncompressed: a file of about 16 MiB written in two
    // 8 MiB pieces and a last one), then changed: a new file on it, which the
    // appended version would hold.
    static void SetUpTestSuite()
    {
        const BackupDisk& disk = BackupDisk::Get();
        folder_ = new std::string(MakeWorkFolder("crashed-append"));
        const std::string source = *folder_ + "/source.img";
        ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + source + "'").c_str()));
        ASSERT_EQ(0, std::system(("mkdir -p '" + *folder_ + "/set'").c_str()));
        run_ = new BackupToolRun{BACKUP_TOOL_FILE, source,
                                 {"--level", "0", "--all-sectors", *folder_ + "/set/VER.RVD",
                                  "0:" + std::to_string(disk.fat16.index)}};
        ASSERT_EQ(0, RunBackupToolToItsEnd(*run_));
        ASSERT_FALSE(ExtractPartition(source, disk.fat16.start, disk.fat16.sectors, *folder_ + "/version0.vol").empty());
        const std::string volume = "'" + source + "@@" + std::to_string(disk.fat16.start * 512) + "'";
        ASSERT_EQ(0, std::system(("head -c 300000 /dev/urandom > '" + *folder_ + "/new.bin' && MTOOLS_SKIP_CHECK=1 mcopy -i " +
                                  volume + " '" + *folder_ + "/new.bin' ::/NEWER.BIN")
                                     .c_str()));
        ASSERT_FALSE(ExtractPartition(source, disk.fat16.start, disk.fat16.sectors, *folder_ + "/version1.vol").empty());
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        delete run_;
        folder_ = nullptr;
        run_ = nullptr;
    }

    // The set of version 0 copied into a folder of the case's own; the copy's first file.
    static std::string FreshSet(const std::string& name)
    {
        const std::string folder = *folder_ + "/" + name;
        EXPECT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && cp '" + *folder_ +
                                  "/set/VER.RVD' '" + folder + "/'")
                                     .c_str()));
        return folder + "/VER.RVD";
    }

    // The backup tool's run through the set at path: appending (setMode 1) or as a new
    // backup to the path (0).
    static BackupToolRun Through(const std::string& path, int setMode)
    {
        BackupToolRun run = *run_;
        run.args[3] = path;
        if (setMode == 1)
            run.args.insert(run.args.begin(), "--append");
        return run;
    }

    static std::string* folder_;
    static BackupToolRun* run_;
};

std::string* CrashedAppend::folder_ = nullptr;
BackupToolRun* CrashedAppend::run_ = nullptr;

// The append killed at a tenth, half and nine tenths of the new file's bytes, and
// between its writes (after the first and after the second 8 MiB piece).
TEST_F(CrashedAppend, EveryFinishedVersionIsListedRestoredAndCheckedAndTheNextAppendReplacesTheUnfinishedFile)
{
    const off_t whole = CrashFileSize(*folder_ + "/set/VER.RVD");
    ASSERT_GT(whole, 16 << 20) << "the new file would be written in more than two pieces";
    const struct {
        const char* when;
        uint64_t at;
    } cases[] = {
        {"a tenth", static_cast<uint64_t>(whole / 10)},
        {"half", static_cast<uint64_t>(whole / 2)},
        {"nine tenths", static_cast<uint64_t>(whole / 10 * 9)},
        {"between the first two writes", 8u << 20},
        {"between the second and the last write", 16u << 20},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.when);
        const std::string first = FreshSet("case" + std::to_string(n++));
        const std::string folder = first.substr(0, first.rfind('/'));
        const std::string newFile = folder + "/VER1.RVD";
        const std::string before = FileSha256(first);
        ASSERT_TRUE(KillBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", k.at));
        ASSERT_EQ(static_cast<off_t>(k.at), CrashFileSize(newFile)) << "killed at the chosen byte";
        EXPECT_EQ(before, FileSha256(first)) << "the finished file is as it was";

        // Listed through either file, the set is its finished version.
        for (const std::string& asked : {first, newFile}) {
            unsigned long result = ~0ul;
            EXPECT_EQ(1u, VersionsListedThrough(asked, &result)) << asked;
            EXPECT_EQ(0u, result) << std::hex << result;
        }
        ExpectNewestRestoredAs(newFile, *folder_ + "/version0.vol");
        // The checker checks version 0 whole and names the newer file never finished.
        const NewestVersionCheck checked = CheckNewestVersion(Wide(newFile));
        EXPECT_EQ(1u, checked.versions);
        EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CHECKER), KSResultModule(checked.result))
            << std::hex << checked.result;
        EXPECT_EQ(kNewerVersionUnfinished, KSResultKind(checked.result)) << std::hex << checked.result;
        EXPECT_EQ(Wide(newFile), checked.text);

        // The next append writes its file in the unfinished one's place.
        ASSERT_EQ(0, RunBackupToolToItsEnd(Through(first, 1)));
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder));
        unsigned long result = ~0ul;
        EXPECT_EQ(2u, VersionsListedThrough(first, &result));
        const NewestVersionCheck appended = CheckNewestVersion(Wide(first));
        EXPECT_EQ(0u, appended.result) << std::hex << appended.result;
        EXPECT_EQ(2u, appended.versions);
        ExpectNewestRestoredAs(first, *folder_ + "/version1.vol");
    }
}

// The checker's word on the unfinished file comes only after the finished version
// was checked whole: a damaged block of that version is what it reports.
TEST_F(CrashedAppend, DamageInTheFinishedVersionIsReportedBeforeTheUnfinishedFile)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string first = FreshSet("damaged");
    ASSERT_TRUE(KillBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", 4u << 20));
    StoredPlace place;
    ASSERT_TRUE(FindVolumeBlock(first, disk.fat16.start, false, place));
    ASSERT_TRUE(FlipMiddleByte(first, place));
    const unsigned long damage = FirstBlockFailure(first, disk.fat16.start);
    ASSERT_EQ(0x00Cu, KSResultKind(damage)) << std::hex << damage;
    const NewestVersionCheck checked = CheckNewestVersion(Wide(first));
    EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CONTAINER), KSResultModule(checked.result))
        << std::hex << checked.result;
    EXPECT_EQ(0x00Cu, KSResultKind(checked.result)) << std::hex << checked.result;
}

// A new backup to the set's path after a killed append: as over a finished set, the
// set gains a version, whose file takes the unfinished file's place.
TEST_F(CrashedAppend, ANewBackupToThePathAfterAKilledAppendReplacesTheUnfinishedFile)
{
    const std::string first = FreshSet("new-backup");
    const std::string folder = first.substr(0, first.rfind('/'));
    ASSERT_TRUE(KillBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", 12u << 20));
    unsigned long result = ~0ul;
    ASSERT_EQ(1u, VersionsListedThrough(first, &result));

    ASSERT_EQ(0, RunBackupToolToItsEnd(Through(first, 0)));
    EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder));
    EXPECT_EQ(2u, VersionsListedThrough(first, &result));
    EXPECT_EQ(0u, result) << std::hex << result;
    EXPECT_EQ(0u, CheckNewestVersion(Wide(folder + "/VER1.RVD")).result);
    ExpectNewestRestoredAs(first, *folder_ + "/version1.vol");
}

// Two backups appending to one set at once: the one that opened it first holds it for
// its whole run, stopped alive in the middle of its new file; the second is refused
// as in use before it touches a file, the checker says the newer file is being
// written (not that a backup was cut off), and the first ends with its version,
// which checks clean and restores as backed up.
TEST_F(CrashedAppend, ASecondBackupToASetBeingWrittenIsRefusedAndTheFirstOneEndsWithItsVersion)
{
    const std::string first = FreshSet("two-writers");
    const std::string folder = first.substr(0, first.rfind('/'));
    const std::string newFile = folder + "/VER1.RVD";
    const int writer = StopBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", 4u << 20);
    ASSERT_GT(writer, 0);
    const std::string held = FileSha256(newFile);

    for (int setMode : {1, 0}) {
        SCOPED_TRACE(setMode == 1 ? "an append" : "a new backup to the path");
        const unsigned long refused = BackupToolResult(Through(first, setMode));
        EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CONTAINER), KSResultModule(refused)) << std::hex << refused;
        EXPECT_EQ(kSetInUse, KSResultKind(refused)) << std::hex << refused;
    }
    EXPECT_EQ(held, FileSha256(newFile)) << "the file being written is left alone";
    EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder));
    const NewestVersionCheck during = CheckNewestVersion(Wide(first));
    EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CHECKER), KSResultModule(during.result))
        << std::hex << during.result;
    EXPECT_EQ(kSetInUse, KSResultKind(during.result)) << std::hex << during.result;
    EXPECT_EQ(Wide(newFile), during.text);

    ASSERT_EQ(0, ContinueBackupTool(writer));
    unsigned long result = ~0ul;
    EXPECT_EQ(2u, VersionsListedThrough(first, &result));
    EXPECT_EQ(0u, result) << std::hex << result;
    const NewestVersionCheck checked = CheckNewestVersion(Wide(first));
    EXPECT_EQ(0u, checked.result) << std::hex << checked.result;
    EXPECT_EQ(2u, checked.versions);
    ExpectNewestRestoredAs(first, *folder_ + "/version1.vol");
}

// The set's folder on a file system that keeps no byte-range locks (every fcntl lock
// call on its files fails with ENOLCK, as on a share without a lock service): the
// writer holds the set by lock files beside its files. A second backup to the set
// while an append is stopped alive in its new file is refused as in use, and the
// first ends with its version; a lock file left by a killed writer of this machine
// is replaced by the next append; one from another machine refuses the append. No
// version is ever lost, and no lock file outlives its run.
TEST_F(CrashedAppend, WithoutByteRangeLocksASecondWriterIsRefusedAndNoVersionIsLost)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string preloaded = std::string("LD_PRELOAD='") + NO_BYTE_LOCKS_FILE + "' ASAN_OPTIONS='" +
                                  (asan != nullptr && asan[0] != 0 ? std::string(asan) + ":" : "") +
                                  "verify_asan_link_order=0'";
    const std::string stopping = std::string(STOP_AT_BYTES_FILE) + ":" + NO_BYTE_LOCKS_FILE;
    struct NoLocksUnder {
        explicit NoLocksUnder(const std::string& folder) { setenv("RVD_NO_LOCKS_UNDER", folder.c_str(), 1); }
        ~NoLocksUnder() { unsetenv("RVD_NO_LOCKS_UNDER"); }
    };
    {
        SCOPED_TRACE("a live append holds the set");
        const std::string first = FreshSet("no-locks-live");
        const std::string folder = first.substr(0, first.rfind('/'));
        const std::string newFile = folder + "/VER1.RVD";
        NoLocksUnder noLocks(folder);
        const int writer = StopBackupToolAt(Through(first, 1), stopping, "VER1.RVD", 4u << 20);
        ASSERT_GT(writer, 0);
        const std::string held = FileSha256(newFile);
        for (int setMode : {1, 0}) {
            SCOPED_TRACE(setMode == 1 ? "an append" : "a new backup to the path");
            const unsigned long refused = BackupToolResult(Through(first, setMode), preloaded);
            EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CONTAINER), KSResultModule(refused))
                << std::hex << refused;
            EXPECT_EQ(kSetInUse, KSResultKind(refused)) << std::hex << refused;
        }
        EXPECT_EQ(held, FileSha256(newFile)) << "the file being written is left alone";
        EXPECT_EQ(kSetInUse, KSResultKind(CheckNewestVersion(Wide(first)).result)) << "the checker sees it written";
        ASSERT_EQ(0, ContinueBackupTool(writer));
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder)) << "no lock file stays";
        unsigned long result = ~0ul;
        EXPECT_EQ(2u, VersionsListedThrough(first, &result));
        const NewestVersionCheck checked = CheckNewestVersion(Wide(first));
        EXPECT_EQ(0u, checked.result) << std::hex << checked.result;
        EXPECT_EQ(2u, checked.versions);
    }
    {
        SCOPED_TRACE("a killed append's lock files");
        const std::string first = FreshSet("no-locks-killed");
        const std::string folder = first.substr(0, first.rfind('/'));
        NoLocksUnder noLocks(folder);
        ASSERT_TRUE(KillBackupToolAt(Through(first, 1), stopping, "VER1.RVD", 4u << 20));
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER.RVD.lock", "VER1.RVD", "VER1.RVD.lock"}),
                  FilesIn(folder));
        EXPECT_EQ(0u, BackupToolResult(Through(first, 1), preloaded));
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder));
        unsigned long result = ~0ul;
        EXPECT_EQ(2u, VersionsListedThrough(first, &result));
        EXPECT_EQ(0u, CheckNewestVersion(Wide(first)).result);
    }
    {
        SCOPED_TRACE("a lock file of another machine");
        const std::string first = FreshSet("no-locks-elsewhere");
        const std::string folder = first.substr(0, first.rfind('/'));
        NoLocksUnder noLocks(folder);
        {
            std::ofstream lock(first + ".lock");
            lock << "image set writer\nmachine=another-machine.example\nprocess=1\nstarted=0\n";
        }
        const std::string before = FileSha256(first);
        const unsigned long refused = BackupToolResult(Through(first, 1), preloaded);
        EXPECT_EQ(kSetInUse, KSResultKind(refused)) << std::hex << refused;
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER.RVD.lock"}), FilesIn(folder));
        EXPECT_EQ(before, FileSha256(first));
    }
}

// The engine lists the versions of the set at path as its callers do, the count asked
// first: that many versions, with result 0.
void CrashExpectVersionsListed(const std::string& path, unsigned long versions)
{
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring wide = Wide(path);
    unsigned long count = 0;
    ASSERT_EQ(0u, engine->GetImageVersions(nullptr, 0, &count, &wide[0]));
    ASSERT_EQ(versions, count);
    std::vector<_KS_VERSION> listed(count);
    EXPECT_EQ(0u, engine->GetImageVersions(listed.data(), count, &count, &wide[0]));
}

// The restore engine's log while it lists the set at path, and while it restores the
// newest version it lists (from the run's first line on).
struct CrashRestoreLog {
    std::vector<std::string> listing, run;
};

CrashRestoreLog CrashLogOfListingAndRestore(const std::string& path, const std::string& volumeThen)
{
    CrashRestoreLog log;
    CLogWriter::StartCapture();
    CrashExpectVersionsListed(path, 1);
    log.listing = CLogWriter::Captured();
    CLogWriter::StartCapture();
    ExpectNewestRestoredAs(path, volumeThen);
    const std::vector<std::string> lines = CLogWriter::Captured();
    CLogWriter::StopCapture();
    const auto begin = std::find(lines.begin(), lines.end(), "------------Begin restore or clone---------------");
    EXPECT_NE(lines.end(), begin) << "the run began";
    log.run.assign(begin, lines.end());
    return log;
}

bool CrashLogged(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The newest file of a set holding no version the engine lists, and what the engine's
// log says of it when it lists the set and when a run from the set begins: a file a
// killed append left was never finished or was cut short; a file a live append is
// writing (stopped alive in it) means the set is in use. Either way the listing keeps
// its result 0 and its one finished version, and the run restores that version. Once
// the live append has ended, the set says neither.
TEST_F(CrashedAppend, TheRestoreLogNamesTheNewestFileThatHoldsNoListedVersion)
{
    const std::string unfinished =
        "The newest file of this image set, VER1.RVD, was never finished or was cut short: its backup is not listed.";
    const std::string inUse = "The image set is in use: another backup is writing VER1.RVD now. Its finished backups "
                              "are listed; wait for that backup to end to restore its own.";
    {
        SCOPED_TRACE("a killed append");
        const std::string first = FreshSet("log-killed");
        ASSERT_TRUE(KillBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", 4u << 20));
        const CrashRestoreLog log = CrashLogOfListingAndRestore(first, *folder_ + "/version0.vol");
        EXPECT_TRUE(CrashLogged(log.listing, unfinished)) << "when the set is listed";
        EXPECT_TRUE(CrashLogged(log.run, unfinished)) << "when the run begins";
        EXPECT_FALSE(CrashLogged(log.listing, inUse));
    }
    {
        SCOPED_TRACE("a live append");
        const std::string first = FreshSet("log-live");
        const int writer = StopBackupToolAt(Through(first, 1), STOP_AT_BYTES_FILE, "VER1.RVD", 4u << 20);
        ASSERT_GT(writer, 0);
        const CrashRestoreLog log = CrashLogOfListingAndRestore(first, *folder_ + "/version0.vol");
        EXPECT_TRUE(CrashLogged(log.listing, inUse)) << "when the set is listed";
        EXPECT_TRUE(CrashLogged(log.run, inUse)) << "when the run begins";
        EXPECT_FALSE(CrashLogged(log.listing, unfinished)) << "a file being written is no unfinished one";
        ASSERT_EQ(0, ContinueBackupTool(writer));

        CLogWriter::StartCapture();
        CrashExpectVersionsListed(first, 2);
        const std::vector<std::string> finished = CLogWriter::Captured();
        CLogWriter::StopCapture();
        EXPECT_FALSE(CrashLogged(finished, inUse));
        EXPECT_FALSE(CrashLogged(finished, unfinished));
    }
}

// The very first backup of a set killed in its only file: a new backup to the path
// replaces that file (while the first was still alive, it was refused as in use).
TEST_F(CrashedAppend, ANewBackupToThePathOfAKilledFirstBackupReplacesItsFile)
{
    const std::string folder = *folder_ + "/killed-first";
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
    const std::string path = folder + "/VER.RVD";
    const int writer = StopBackupToolAt(Through(path, 0), STOP_AT_BYTES_FILE, "VER.RVD", 4u << 20);
    ASSERT_GT(writer, 0);
    const unsigned long refused = BackupToolResult(Through(path, 0));
    EXPECT_EQ(kSetInUse, KSResultKind(refused)) << std::hex << refused;
    kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(writer, waitpid(writer, &status, 0));
    ASSERT_EQ(static_cast<off_t>(4u << 20), CrashFileSize(path)) << "killed in its only file";

    ASSERT_EQ(0, RunBackupToolToItsEnd(Through(path, 0)));
    EXPECT_EQ((std::vector<std::string>{"VER.RVD"}), FilesIn(folder));
    unsigned long result = ~0ul;
    EXPECT_EQ(1u, VersionsListedThrough(path, &result));
    EXPECT_EQ(0u, result) << std::hex << result;
    EXPECT_EQ(0u, CheckNewestVersion(Wide(path)).result);
    ExpectNewestRestoredAs(path, *folder_ + "/version1.vol");
}

// The folder's entries cannot be removed (append-only) while it lives.
class UndeletableFolder {
public:
    explicit UndeletableFolder(const std::string& folder) : folder_(folder)
    {
        int status = 0;
        CommandOutput("chattr +a '" + folder_ + "' 2>&1", &status);
        held_ = status == 0;
    }
    ~UndeletableFolder()
    {
        if (held_)
            CommandOutput("chattr -a '" + folder_ + "' 2>&1");
    }
    bool Held() const { return held_; }

private:
    std::string folder_;
    bool held_ = false;
};

// Cancelled two thirds into its only file, a backup into a folder where that file
// cannot be deleted says so in its result; the file it leaves closes no version: the
// restore engine lists none and the checker finds no finished version in it.
TEST(CancelledBackup, AFileThatCannotBeDeletedLeavesNoVersionThatLooksFinished)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("cancelled-kept") + "/set";
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    UndeletableFolder kept(folder);
    if (!kept.Held())
        GTEST_SKIP() << "the folder cannot be made append-only here";
    BackupRequest request;
    request.imagePath = Wide(folder + "/CX.RVD");
    request.partitions = {disk.fat32.index};
    request.sectorBySector = 1; // 34 MiB, written in 8 MiB pieces
    request.level = 0;
    request.cancelWhen = [](const _KS_PROGRESS_INFO& p) {
        return p.State == KS_BACKUP_STATE_BITMAP && p.TotalBytes != 0 && p.DoneBytes * 3 >= p.TotalBytes * 2;
    };
    const BackupOutcome outcome = RunBackup(request);
    EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_BACKUP), KSResultModule(outcome.last.Result))
        << std::hex << outcome.last.Result;
    EXPECT_EQ(0x10Du, KSResultKind(outcome.last.Result)) << "the file stays: " << std::hex << outcome.last.Result;
    ASSERT_EQ(std::vector<std::string>{"CX.RVD"}, FilesIn(folder));
    const std::string left = folder + "/CX.RVD";
    EXPECT_GT(CrashFileSize(left), 8 << 20) << "the run had written part of the volume";

    unsigned long result = 0;
    EXPECT_EQ(0u, VersionsListedThrough(left, &result));
    EXPECT_NE(0u, result) << "no version to restore";
    const NewestVersionCheck checked = CheckNewestVersion(Wide(left));
    EXPECT_EQ(0u, checked.versions);
    EXPECT_NE(0u, checked.result);
}

// The append of the fixture's run with a split size of 50 MiB over three volumes
// (about 66 MiB): its version is written in two files, "VER1.RVD" of 50 MiB that
// does not close the run, and "VER2.RVD" that does.
BackupToolRun SplitAppend(const BackupToolRun& through)
{
    const BackupDisk& disk = BackupDisk::Get();
    BackupToolRun run = through;
    run.args.insert(run.args.begin(), {"--split", "50"});
    run.args.push_back("0:" + std::to_string(disk.fat32.index));
    run.args.push_back("0:" + std::to_string(disk.ntfs.index));
    return run;
}

// An append killed at its split-file switch: the moment "VER2.RVD" appears (0 bytes:
// its head waits in the write buffer), the same with that file gone, and inside it.
// The run never closed: version 0 is listed, restored sector for sector and checked
// through any file, the checker names every file of the run, and the next append
// replaces the run's files and restores sector for sector.
TEST_F(CrashedAppend, AnAppendKilledAtASplitFileSwitchLeavesVersion0AndTheNextAppendReplacesTheRun)
{
    const struct {
        const char* when;
        uint64_t at;
        bool removeNext;
    } cases[] = {
        {"the next file of 0 bytes", 0, false},
        {"the next file missing", 0, true},
        {"inside the next file", 4u << 20, false},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.when);
        const std::string first = FreshSet("switch" + std::to_string(n++));
        const std::string folder = first.substr(0, first.rfind('/'));
        const std::string middle = folder + "/VER1.RVD";
        const std::string next = folder + "/VER2.RVD";
        ASSERT_TRUE(KillBackupToolAt(SplitAppend(Through(first, 1)), STOP_AT_BYTES_FILE, "VER2.RVD", k.at));
        ASSERT_GT(CrashFileSize(middle), 48 << 20) << "the run's first file is finished at the split size";
        ASSERT_LE(CrashFileSize(middle), 50 << 20);
        ASSERT_EQ(static_cast<off_t>(k.at), CrashFileSize(next));
        if (k.removeNext) {
            ASSERT_EQ(0, std::remove(next.c_str()));
        }

        std::vector<std::string> asked = {first, middle};
        if (!k.removeNext)
            asked.push_back(next);
        for (const std::string& path : asked) {
            SCOPED_TRACE(path);
            unsigned long result = ~0ul;
            EXPECT_EQ(1u, VersionsListedThrough(path, &result));
            EXPECT_EQ(0u, result) << std::hex << result;
        }
        ExpectNewestRestoredAs(asked.back(), *folder_ + "/version0.vol");
        const NewestVersionCheck checked = CheckNewestVersion(Wide(asked.back()));
        EXPECT_EQ(1u, checked.versions);
        EXPECT_EQ(kNewerVersionUnfinished, KSResultKind(checked.result)) << std::hex << checked.result;
        EXPECT_EQ(Wide(k.removeNext ? middle : middle + "; " + next), checked.text) << "every file of the run named";

        ASSERT_EQ(0, RunBackupToolToItsEnd(SplitAppend(Through(first, 1))));
        EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD", "VER2.RVD"}), FilesIn(folder));
        unsigned long result = ~0ul;
        EXPECT_EQ(2u, VersionsListedThrough(first, &result));
        const NewestVersionCheck appended = CheckNewestVersion(Wide(first));
        EXPECT_EQ(0u, appended.result) << std::hex << appended.result;
        ExpectNewestRestoredAs(first, *folder_ + "/version1.vol");
    }
}

std::vector<unsigned char> CrashReadAll(const std::string& path)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max<off_t>(CrashFileSize(path), 0)));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void CrashWriteAll(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Version 1 appended whole into "VER1.RVD", which is then damaged as a failing disk
// or a careless copy leaves a finished file. Where its end still holds its tail
// record (its head or its tail damaged, or bytes gone from its middle), it was
// finished: version 0 stays listed, restored and checked, the checker names the
// damaged file after checking version 0 whole (kind 0x00C), the next append is
// refused naming the file, and no byte of any file changes. Cut short, it holds no
// tail at its end: the listing offers version 0 and the checker names the file.
TEST_F(CrashedAppend, ANewestFileDamagedAfterTheBackupIsReportedAsDamageAndKept)
{
    const std::string pristine = FreshSet("damage-source");
    ASSERT_EQ(0, RunBackupToolToItsEnd(Through(pristine, 1)));
    const std::vector<unsigned char> finished = CrashReadAll(pristine.substr(0, pristine.rfind('/')) + "/VER1.RVD");
    const struct {
        const char* what;
        bool tailStays;
        void (*apply)(std::vector<unsigned char>& file);
    } cases[] = {
        {"one byte of the tail changed", true, [](std::vector<unsigned char>& f) { f[f.size() - 192 + 152] ^= 0x10; }},
        {"the tail's magic changed, its checksum made to add up", true,
         [](std::vector<unsigned char>& f) {
             f[f.size() - 1] = static_cast<unsigned char>(f[f.size() - 1] - 1); // "IMGF" -> "IMGE"
             f[f.size() - 192 + 68] = static_cast<unsigned char>(f[f.size() - 192 + 68] - 1);
             if (f[f.size() - 192 + 68] == 0xFF) // the low byte borrowed
                 f[f.size() - 192 + 69] = static_cast<unsigned char>(f[f.size() - 192 + 69] - 1);
         }},
        {"the volume list's offset changed, the checksum made to add up", true,
         [](std::vector<unsigned char>& f) {
             f[f.size() - 192 + 108] = static_cast<unsigned char>(f[f.size() - 192 + 108] + 1);
             f[f.size() - 192 + 68] = static_cast<unsigned char>(f[f.size() - 192 + 68] + 1);
             if (f[f.size() - 192 + 68] == 0) // the low byte carried
                 f[f.size() - 192 + 69] = static_cast<unsigned char>(f[f.size() - 192 + 69] + 1);
         }},
        {"64 KiB taken from its middle", true,
         [](std::vector<unsigned char>& f) {
             f.erase(f.begin() + static_cast<long>(f.size() / 2), f.begin() + static_cast<long>(f.size() / 2 + 65536));
         }},
        {"the head's magic changed", true, [](std::vector<unsigned char>& f) { f[0] ^= 0x01; }},
        {"the head's version index changed", true, [](std::vector<unsigned char>& f) { f[40] ^= 0x01; }},
        {"a reserved byte of the head changed", true, [](std::vector<unsigned char>& f) { f[100] ^= 0x01; }},
        {"the head's previous path changed", true, [](std::vector<unsigned char>& f) { f[300] ^= 0x01; }},
        {"1 MiB cut from its end", false, [](std::vector<unsigned char>& f) { f.resize(f.size() - (1u << 20)); }},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string first = FreshSet("damage" + std::to_string(n++));
        const std::string folder = first.substr(0, first.rfind('/'));
        const std::string newest = folder + "/VER1.RVD";
        std::vector<unsigned char> bytes = finished;
        k.apply(bytes);
        CrashWriteAll(newest, bytes);
        const std::string firstBefore = FileSha256(first), newestBefore = FileSha256(newest);

        unsigned long result = ~0ul;
        CLogWriter::StartCapture();
        EXPECT_EQ(1u, VersionsListedThrough(first, &result));
        const std::vector<std::string> listingLog = CLogWriter::Captured();
        CLogWriter::StopCapture();
        EXPECT_EQ(0u, result) << std::hex << result;
        if (k.tailStays) {
            EXPECT_TRUE(CrashLogged(listingLog, "The newest file of this image set, VER1.RVD, is damaged: its backup "
                                                "cannot be read and is not listed; the backups listed are whole. The "
                                                "file is kept as it is."))
                << "the listing names the damaged file";
        }
        const NewestVersionCheck checked = CheckNewestVersion(Wide(first));
        EXPECT_EQ(1u, checked.versions);
        EXPECT_EQ(Wide(newest), checked.text) << "the file named";
        if (k.tailStays) {
            EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CHECKER), KSResultModule(checked.result))
                << std::hex << checked.result;
            EXPECT_EQ(0x00Cu, KSResultKind(checked.result)) << std::hex << checked.result;
            const std::string out = BackupToolOutput(Through(first, 1));
            EXPECT_EQ(0x00Cu, KSResultKind(BackupToolResultIn(out))) << "no version is appended past the damage: " << out;
            EXPECT_NE(std::string::npos, out.find("text " + newest)) << "the refusal names the file: " << out;
            EXPECT_EQ((std::vector<std::string>{"VER.RVD", "VER1.RVD"}), FilesIn(folder));
            EXPECT_EQ(firstBefore, FileSha256(first));
            EXPECT_EQ(newestBefore, FileSha256(newest)) << "the damaged file is never overwritten";
            ExpectNewestRestoredAs(first, *folder_ + "/version0.vol");
        } else {
            EXPECT_EQ(kNewerVersionUnfinished, KSResultKind(checked.result)) << std::hex << checked.result;
        }
    }
}

} // namespace
