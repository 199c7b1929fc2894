// Every state a file of a set can be in, in every place of the set, held by a live
// writer or not, walked with sets the backup tool writes over a copy of the fixture
// disk and left as crashes, killed and stopped processes, damage and users leave
// them. Each cell is judged by what the roads answer (the restore engine's listing,
// the checker's whole check of the newest version, a restore, then the writing run
// of a user: an append or a new backup to the set's path, as its own process) and by
// the sha256 of every file before and after: a finished file of a version and a
// damaged file are never written over, a run that never closed is replaced only when
// nobody holds it, and a set is written under the name asked for or not at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CommandOutput.h"
#include "IKSRestore.h"
#include "KSResult.h"
#include "KilledBackup.h"
#include "NewestVersionCheck.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"
#include "SetRoads.h"

namespace {

constexpr unsigned long kWhole = 0;
constexpr unsigned long kDamage = 0x00C;
constexpr unsigned long kUnfinished = 0x06A; // the checker's: a newer version never finished
constexpr unsigned long kHeld = 0x25D;       // the set is in use
constexpr unsigned long kAnyFailure = ~0ul;

void StateCopy(const std::string& from, const std::string& to)
{
    ASSERT_EQ(0, std::system(("cp '" + from + "' '" + to + "'").c_str()));
}

void StateTruncate(const std::string& path, off_t size) { ASSERT_EQ(0, truncate(path.c_str(), size)); }

// Changes one byte of the file in place, as a failing disk does.
void StateFlipByte(const std::string& path, long at)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (at < 0) {
        file.seekg(0, std::ios::end);
        at += static_cast<long>(file.tellg());
    }
    file.seekg(at);
    char byte = 0;
    file.get(byte);
    file.seekp(at);
    file.put(static_cast<char>(byte ^ 0x10));
}

// The sets the cells start from, each written when a cell first asks for it (a test
// program may run one cell): "VER" of version 0 (the FAT16 volume, every sector) and
// version 1 (after a file was added to the volume), a file each; "SP" of version 0
// (the FAT16 volume) in SP.RVD and version 1, three volumes at a split size of 50
// MiB, in SP1.RVD and SP2.RVD. The disk as it was for version 0 and as it is for version 1 are two copies
// of the fixture disk, so that each version is written from its own.
struct StateSets {
    std::string root, source0, source1, version0, version1;
    BackupToolRun single, split;
    bool singleMade = false, split0Made = false, split1Made = false;
};

StateSets* gSets = nullptr;

class SetFileStates : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const BackupDisk& disk = BackupDisk::Get();
        gSets = new StateSets;
        gSets->root = MakeWorkFolder("set-file-states");
        gSets->source0 = gSets->root + "/source0.img";
        gSets->source1 = gSets->root + "/source1.img";
        for (const std::string& copy : {gSets->source0, gSets->source1})
            ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + copy + "'").c_str()));
        ASSERT_EQ(0, std::system(("mkdir -p '" + gSets->root + "/single' '" + gSets->root + "/split'").c_str()));
        gSets->single = BackupToolRun{BACKUP_TOOL_FILE, gSets->source1,
                                      {"--level", "0", "--all-sectors", "", "0:" + std::to_string(disk.fat16.index)}};
        gSets->split = gSets->single;
        gSets->split.args.insert(gSets->split.args.begin(), {"--split", "50"});
        gSets->split.args.push_back("0:" + std::to_string(disk.fat32.index));
        gSets->split.args.push_back("0:" + std::to_string(disk.ntfs.index));

        gSets->version0 = gSets->root + "/version0.vol";
        ASSERT_FALSE(ExtractPartition(gSets->source0, disk.fat16.start, disk.fat16.sectors, gSets->version0).empty());
        const std::string volume = "'" + gSets->source1 + "@@" + std::to_string(disk.fat16.start * 512) + "'";
        ASSERT_EQ(0, std::system(("head -c 300000 /dev/urandom > '" + gSets->root + "/new.bin' && MTOOLS_SKIP_CHECK=1 "
                                  "mcopy -i " + volume + " '" + gSets->root + "/new.bin' ::/NEWER.BIN")
                                     .c_str()));
        gSets->version1 = gSets->root + "/version1.vol";
        ASSERT_FALSE(ExtractPartition(gSets->source1, disk.fat16.start, disk.fat16.sectors, gSets->version1).empty());
    }
    static void TearDownTestSuite()
    {
        delete gSets;
        gSets = nullptr;
    }

public:
    // The backup tool's run through path from the disk as it is now: an append
    // (setMode 1) or a new backup (0).
    static BackupToolRun Through(const std::string& path, bool split, int setMode)
    {
        BackupToolRun run = split ? gSets->split : gSets->single;
        for (std::string& arg : run.args)
            if (arg.empty())
                arg = path;
        if (setMode == 1)
            run.args.insert(run.args.begin(), "--append");
        return run;
    }
    // A new backup of the FAT16 volume alone from the disk as it was for version 0.
    static BackupToolRun ThroughVersion0(const std::string& path)
    {
        BackupToolRun run = Through(path, false, 0);
        run.disks = gSets->source0;
        return run;
    }
};

// The file name of the finished set (set "VER" or "SP"), its versions written first
// where this program has not written them yet.
std::string SetsFile(const char* set, const char* name)
{
    const bool split = std::string(set) == "SP";
    const std::string folder = gSets->root + (split ? "/split/" : "/single/");
    const std::string first = folder + set + ".RVD";
    bool& version0 = split ? gSets->split0Made : gSets->singleMade;
    if (!version0) {
        EXPECT_EQ(0, RunBackupToolToItsEnd(SetFileStates::ThroughVersion0(first)));
        if (!split) {
            EXPECT_EQ(0, RunBackupToolToItsEnd(SetFileStates::Through(first, false, 1)));
        }
        version0 = true;
    }
    if (split && !gSets->split1Made && std::string(name) != "SP.RVD") {
        EXPECT_EQ(0, RunBackupToolToItsEnd(SetFileStates::Through(first, true, 1)));
        EXPECT_EQ((std::vector<std::string>{"SP.RVD", "SP1.RVD", "SP2.RVD"}), FilesIn(folder));
        gSets->split1Made = true;
    }
    return folder + name;
}

// A cell's folder made: the files copied from the finished sets, and what the cell
// leaves of them. Returns the id of a writer it left alive and stopped, or 0.
using StateLeave = std::function<int(const std::string& folder)>;

struct StateCell {
    const char* what;   // the file's state, place in the set, and holder
    const char* set;    // "VER" or "SP": the set's name, and whether its runs split
    StateLeave leave;
    int setMode;        // the user's writing run: 1 an append, 0 a new backup
    // What the roads answer before the writing run.
    unsigned long versions;   // listed by the restore engine
    unsigned long checkKind;  // the checker's result kind (kAnyFailure: some failure)
    const char* checkNames;   // the files the checker names ("" where it names none)
    const char* restoredAs;   // the volume the newest listed version restores to ("" not restored)
    // The writing run.
    unsigned long writeKind;
    std::vector<std::string> kept;  // files whose bytes it leaves as they were
    std::vector<std::string> after; // the folder's files after it
    unsigned long versionsAfter;
    int writerEnds; // a writer left alive, let go after the run: its exit status
};

int KillRunAt(const std::string& folder, const char* set, const char* file, uint64_t at, int setMode)
{
    const bool split = std::string(set) == "SP";
    EXPECT_TRUE(KillBackupToolAt(SetFileStates::Through(folder + "/" + set + ".RVD", split, setMode),
                                 STOP_AT_BYTES_FILE, file, at));
    return 0;
}

const std::vector<StateCell>& StateCells()
{
    static const std::vector<StateCell> cells = {
        {"finished, closing a version, in the versions", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             return 0;
         },
         1, 2, kWhole, "", "", kWhole, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD", "VER2.RVD"}, 3, 0},
        {"head and no tail, after the end, nobody holding it", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             return KillRunAt(f, "VER", "VER1.RVD", 4u << 20, 1);
         },
         1, 1, kUnfinished, "VER1.RVD", "", kWhole, {"VER.RVD"}, {"VER.RVD", "VER1.RVD"}, 2, 0},
        {"head and no tail, after the end, a live writer holding it", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             return StopBackupToolAt(SetFileStates::Through(f + "/VER.RVD", false, 1), STOP_AT_BYTES_FILE, "VER1.RVD",
                                     4u << 20);
         },
         1, 1, kHeld, "VER1.RVD", "", kHeld, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD"}, 1, 0},
        {"no bytes, after the end", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             StateTruncate(f + "/VER1.RVD", 0);
             return 0;
         },
         1, 1, kUnfinished, "VER1.RVD", "", kWhole, {"VER.RVD"}, {"VER.RVD", "VER1.RVD"}, 2, 0},
        {"part of a head, after the end", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             StateTruncate(f + "/VER1.RVD", 100);
             return 0;
         },
         1, 1, kUnfinished, "VER1.RVD", "", kWhole, {"VER.RVD"}, {"VER.RVD", "VER1.RVD"}, 2, 0},
        {"finished with its run going on, after the end, the run killed in its last file", "SP",
         [](const std::string& f) {
             StateCopy(SetsFile("SP", "SP.RVD"), f);
             return KillRunAt(f, "SP", "SP2.RVD", 4u << 20, 1);
         },
         1, 1, kUnfinished, "SP1.RVD;SP2.RVD", "", kWhole, {"SP.RVD"}, {"SP.RVD", "SP1.RVD", "SP2.RVD"}, 2, 0},
        {"tail damaged, after the end", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             StateFlipByte(f + "/VER1.RVD", -192 + 152);
             return 0;
         },
         1, 1, kDamage, "VER1.RVD", "v0", kDamage, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD"}, 1, 0},
        {"head damaged, after the end", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             StateFlipByte(f + "/VER1.RVD", 100);
             return 0;
         },
         1, 1, kDamage, "VER1.RVD", "v0", kDamage, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD"}, 1, 0},
        {"tail damaged, after the end, a new backup to the set's path", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("VER", "VER1.RVD"), f);
             StateFlipByte(f + "/VER1.RVD", -192 + 160);
             return 0;
         },
         0, 1, kDamage, "VER1.RVD", "", kDamage, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD"}, 1, 0},
        {"head damaged, last of a run whose first file is finished", "SP",
         [](const std::string& f) {
             for (const char* name : {"SP.RVD", "SP1.RVD", "SP2.RVD"})
                 StateCopy(SetsFile("SP", name), f);
             StateFlipByte(f + "/SP2.RVD", 100);
             return 0;
         },
         1, 1, kDamage, "SP2.RVD", "v0", kDamage, {"SP.RVD", "SP1.RVD", "SP2.RVD"}, {"SP.RVD", "SP1.RVD", "SP2.RVD"}, 1,
         0},
        {"another set's file under the next name", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateCopy(SetsFile("SP", "SP.RVD"), f + "/VER1.RVD");
             return 0;
         },
         1, 1, kWhole, "", "", kWhole, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD", "VER2.RVD"}, 2, 0},
        {"no set's file under the next name", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             EXPECT_EQ(0, std::system(("head -c 2000000 /dev/urandom > '" + f + "/VER1.RVD'").c_str()));
             return 0;
         },
         1, 1, kWhole, "", "", kWhole, {"VER.RVD", "VER1.RVD"}, {"VER.RVD", "VER1.RVD", "VER2.RVD"}, 2, 0},
        {"no bytes, the first file, nobody holding it", "VER",
         [](const std::string& f) {
             EXPECT_EQ(0, std::system(("touch '" + f + "/VER.RVD'").c_str()));
             return 0;
         },
         0, 0, kAnyFailure, "", "", kWhole, {}, {"VER.RVD"}, 1, 0},
        {"no bytes, the first file, a live writer holding it", "VER",
         [](const std::string& f) {
             return StopBackupToolAt(SetFileStates::Through(f + "/VER.RVD", false, 0), STOP_AT_BYTES_FILE, "VER.RVD",
                                     0);
         },
         0, 0, kAnyFailure, "", "", kHeld, {"VER.RVD"}, {"VER.RVD"}, 0, 0},
        {"part of a head, the first file", "VER",
         [](const std::string& f) {
             StateCopy(SetsFile("VER", "VER.RVD"), f);
             StateTruncate(f + "/VER.RVD", 100);
             return 0;
         },
         0, 0, kAnyFailure, "", "", kWhole, {}, {"VER.RVD"}, 1, 0},
        {"head and no tail, the first file, nobody holding it", "VER",
         [](const std::string& f) { return KillRunAt(f, "VER", "VER.RVD", 4u << 20, 0); }, 0, 0, kAnyFailure, "",
         "", kWhole, {}, {"VER.RVD"}, 1, 0},
        {"finished with its run going on, the first file, a new backup after the run was killed in its second file",
         "SP", [](const std::string& f) { return KillRunAt(f, "SP", "SP1.RVD", 4u << 20, 0); }, 0, 0, kAnyFailure,
         "", "", kWhole, {}, {"SP.RVD", "SP1.RVD"}, 1, 0},
        {"finished with its run going on, the first file, an append after the run was killed in its second file",
         "SP", [](const std::string& f) { return KillRunAt(f, "SP", "SP1.RVD", 4u << 20, 0); }, 1, 0, kAnyFailure,
         "", "", kWhole, {}, {"SP.RVD", "SP1.RVD"}, 1, 0},
    };
    return cells;
}

std::string StateNames(const std::string& folder, const char* names)
{
    // "A;B" as the checker names them: full paths, "; " between them.
    std::string out;
    std::string list = names;
    while (!list.empty()) {
        const size_t cut = list.find(';');
        out += (out.empty() ? "" : "; ") + folder + "/" + list.substr(0, cut);
        list = cut == std::string::npos ? "" : list.substr(cut + 1);
    }
    return out;
}

// One cell walked: its folder left as the cell says, then every road asked.
void WalkStateCell(size_t index)
{
    const StateCell& cell = StateCells()[index];
    const bool split = std::string(cell.set) == "SP";
    const std::string folder = gSets->root + "/cell" + std::to_string(index);
    ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
    const int writer = cell.leave(folder);
    ASSERT_GE(writer, 0);
    const std::string first = folder + "/" + cell.set + ".RVD";
    const std::map<std::string, std::string> before = FolderSha256(folder);

    unsigned long listing = ~0ul;
    EXPECT_EQ(cell.versions, VersionsListedThrough(first, &listing));
    if (cell.versions != 0) {
        EXPECT_EQ(0u, listing) << std::hex << listing;
    }
    if (cell.checkKind == kDamage) {
        // Asked through the damaged file, the set is the same.
        const std::string damaged = folder + "/" + cell.checkNames;
        EXPECT_EQ(cell.versions, VersionsListedThrough(damaged, &listing)) << damaged;
        EXPECT_EQ(0u, listing) << std::hex << listing;
    }
    const NewestVersionCheck checked = CheckNewestVersion(Wide(first));
    EXPECT_EQ(cell.versions, checked.versions);
    if (cell.checkKind == kAnyFailure) {
        EXPECT_NE(0u, checked.result);
    } else {
        EXPECT_EQ(cell.checkKind, KSResultKind(checked.result)) << std::hex << checked.result;
    }
    if (cell.checkNames[0] != 0) {
        EXPECT_EQ(Wide(StateNames(folder, cell.checkNames)), checked.text);
    }
    if (cell.restoredAs[0] != 0)
        ExpectNewestRestoredAs(first, std::string(cell.restoredAs) == "v0" ? gSets->version0 : gSets->version1);
    EXPECT_TRUE(before == FolderSha256(folder)) << "no reader changes a byte";

    const std::string out = BackupToolOutput(SetFileStates::Through(first, split, cell.setMode));
    const unsigned long written = BackupToolResultIn(out);
    EXPECT_EQ(cell.writeKind, KSResultKind(written)) << std::hex << written << "\n" << out;
    if (cell.writeKind != kWhole) {
        EXPECT_NE(0u, written);
    }
    EXPECT_EQ(cell.after, FilesIn(folder));
    const std::map<std::string, std::string> now = FolderSha256(folder);
    for (const std::string& name : cell.kept) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(before.count(name) != 0 && now.count(name) != 0);
        EXPECT_EQ(before.at(name), now.at(name)) << "kept as it was";
    }
    if (writer > 0) {
        EXPECT_EQ(0, ContinueBackupTool(writer)) << "the live writer ends with its version";
    }
    unsigned long result = ~0ul;
    const unsigned long versionsAfter = cell.versionsAfter + (writer > 0 ? 1 : 0);
    EXPECT_EQ(versionsAfter, VersionsListedThrough(first, &result)) << std::hex << result;
    if (cell.writeKind == kDamage) {
        EXPECT_NE(std::string::npos, out.find("text " + StateNames(folder, cell.checkNames)))
            << "the refusal names the file: " << out;
    }
}

TEST_F(SetFileStates, EveryRoadAnswersForEveryCellAndKeepsWhatItMustKeep)
{
    for (size_t i = 0; i < StateCells().size(); ++i) {
        SCOPED_TRACE(StateCells()[i].what);
        WalkStateCell(i);
    }
}

} // namespace

namespace {

// Two new backups of the FAT16 volume to one path, started from one barrier as two
// users' nightly runs may be, twenty rounds: whichever comes second is refused as the
// set in use, or (when the first ended before it looked) appends a version. Never
// two sets, never a set under a name other than the one asked for, and every run
// that says success has its version in the set.
TEST(TwoNewBackups, ToOnePathFromOneBarrierMakeOneSetUnderTheNameAsked)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string root = MakeWorkFolder("two-new-backups");
    const std::string tool = BACKUP_TOOL_FILE;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string folder = root + "/round" + std::to_string(round);
        const std::string go = root + "/go" + std::to_string(round);
        ASSERT_EQ(0, std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()));
        std::string script;
        for (const char* who : {"a", "b"})
            script += "(while [ ! -e '" + go + "' ]; do sleep 0.005; done; RVD_DISK_IMAGES='" + disk.Path() + "' '" +
                      tool + "' --level 0 '" + folder + "/VER.RVD' 0:" + std::to_string(disk.fat16.index) + " > '" +
                      root + "/" + who + ".out' 2>&1) & ";
        script += "sleep 0.2; touch '" + go + "'; wait";
        ASSERT_EQ(0, std::system(("sh -c \"" + script + "\"").c_str()));
        unsigned long succeeded = 0;
        for (const char* who : {"a", "b"}) {
            const std::string out = CommandOutput("cat '" + root + "/" + who + ".out'");
            const unsigned long result = BackupToolResultIn(out);
            if (result == 0) {
                ++succeeded;
            } else {
                EXPECT_EQ(0x25Du, KSResultKind(result)) << std::hex << result << "\n" << out;
            }
        }
        ASSERT_GE(succeeded, 1u);
        std::vector<std::string> expected = {"VER.RVD"};
        if (succeeded == 2)
            expected.push_back("VER1.RVD");
        EXPECT_EQ(expected, FilesIn(folder)) << "one set, under the name asked for";
        unsigned long listing = ~0ul;
        EXPECT_EQ(succeeded, VersionsListedThrough(folder + "/VER.RVD", &listing)) << std::hex << listing;
    }
}

} // namespace
