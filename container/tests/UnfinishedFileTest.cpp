// A file that a backup never finished (a valid head, no valid tail: the process was
// killed or the power failed while it was written) belongs to no set. The set ends
// at its last finished file for every reader, the files a newer version left
// unfinished are listed as such, and the next backup through the set writes its
// file in the unfinished one's place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "TestSet.h"

namespace {

std::string UnfinishedNarrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

const _KS_VOLUME kUnfinishedVolume = NtfsVolume(8, 100000);

// Writes one version of the volume through the set at path (a new set, or a new
// version of the set path belongs to), its data split over files files; the names
// of the files written.
std::vector<std::string> UnfinishedWriteVersion(const std::string& path, const std::vector<unsigned char>& data,
                                                int files = 1, unsigned long level = 6)
{
    std::vector<std::string> written;
    CofranPtr c;
    EXPECT_EQ(0u, c->OpenCofran(Widen(path).c_str(), KS_OPEN_BACKUP, nullptr, 0));
    for (int part = 0; part < files; ++part) {
        if (part > 0) {
            EXPECT_EQ(0u, c->EndBackup(1));
        }
        wchar_t next[300] = {};
        EXPECT_EQ(0u, c->GetAvailableCofranName(next, 300));
        written.push_back(UnfinishedNarrow(next));
        EXPECT_EQ(0u, c->BeginBackup(next, 0, nullptr, nullptr, level, 0));
        if (part == 0) {
            EXPECT_EQ(0u, c->WriteVolumeInfo(&kUnfinishedVolume, 256));
        }
        const uint32_t first = static_cast<uint32_t>(part * 300 / files);
        const uint32_t end = static_cast<uint32_t>((part + 1) * 300 / files);
        EXPECT_EQ(0u, c->WriteData(first, data.data() + first * 4096, end - first, 0));
    }
    EXPECT_EQ(0u, c->EndBackup(0));
    return written;
}

off_t UnfinishedSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

std::string UnfinishedLast(const std::string& path)
{
    wchar_t last[300] = {};
    EXPECT_EQ(0u, CofranPtr()->SearchLastCofran(Widen(path).c_str(), last, 300, 0));
    return UnfinishedNarrow(last);
}

// The set read through its last file: its number of versions, and the newest
// version's volume read back whole (0) or the first failure.
struct UnfinishedReading {
    unsigned long versions = 0;
    unsigned long result = 0;
    std::vector<unsigned char> data;
};

UnfinishedReading UnfinishedRead(const std::string& last)
{
    UnfinishedReading out;
    CofranPtr c;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    _KS_VOLUME v;
    if ((out.result = c->OpenCofran(Widen(last).c_str(), KS_OPEN_RANDOM, nullptr, 0)) != 0 ||
        (out.result = c->GetCofranInfo(&info)) != 0 || (out.result = c->GetVolumes(&v, 1)) != 0 ||
        (out.result = c->OpenVolume(&v)) != 0)
        return out;
    out.versions = info.VersionCount;
    out.data.assign(300 * 4096, 0);
    for (uint32_t at = 0; at < 300;) {
        unsigned long got = 0;
        if ((out.result = c->ReadData(at, out.data.data() + at * 4096, 300 - at, &got)) != 0)
            return out;
        if (got == 0) {
            out.result = 0xFFFFFFFFul;
            return out;
        }
        at += got;
    }
    return out;
}

// The files of the set at path that a backup never finished (or, with
// KS_SEARCH_DAMAGED, the newer files finished and damaged since).
std::vector<std::string> UnfinishedListed(const std::string& path, unsigned long mode = KS_SEARCH_UNFINISHED)
{
    std::vector<std::string> paths;
    CofranPtr c;
    unsigned long count = 0;
    EXPECT_EQ(0u, c->GetBackupImg(GUID{}, Widen(path).c_str(), nullptr, &count, mode));
    std::vector<_KS_IMG> files(count + 1);
    EXPECT_EQ(0u, c->GetBackupImg(GUID{}, Widen(path).c_str(), files.data(), &count, mode));
    for (unsigned long i = 0; i < count; ++i)
        paths.push_back(UnfinishedNarrow(files[i].Path));
    return paths;
}

// Version 0 in "ver.RVD", version 1 in "ver1.RVD", which is then cut where a killed
// backup would have left it: the set is version 0 for every reader through either
// file, the cut file is listed as unfinished, and the next append replaces it.
TEST(UnfinishedFile, ASetEndsAtItsLastFinishedFileAndTheNextAppendReplacesTheUnfinishedOne)
{
    const struct {
        const char* where;
        off_t (*keep)(off_t whole);
    } cases[] = {
        {"the head alone", [](off_t) -> off_t { return KS_IMG_HEAD_SIZE; }},
        {"half of the file", [](off_t whole) -> off_t { return whole / 2; }},
        {"all but its tail", [](off_t whole) -> off_t { return whole - KS_IMG_TAIL_SIZE; }},
        {"all but the tail's last byte", [](off_t whole) -> off_t { return whole - 1; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.where);
        ScratchFolder dir;
        const std::vector<unsigned char> v0 = RandomBytes(300 * 4096, 71);
        const std::vector<unsigned char> v1 = RandomBytes(300 * 4096, 72);
        const std::string first = dir.Path() + "ver.RVD";
        ASSERT_EQ(std::vector<std::string>{first}, UnfinishedWriteVersion(first, v0));
        const std::string cut = dir.Path() + "ver1.RVD";
        ASSERT_EQ(std::vector<std::string>{cut}, UnfinishedWriteVersion(first, v1));
        ASSERT_EQ(0, truncate(cut.c_str(), k.keep(UnfinishedSize(cut))));

        EXPECT_EQ(first, UnfinishedLast(first));
        EXPECT_EQ(first, UnfinishedLast(cut)) << "asked through the unfinished file itself";
        const UnfinishedReading before = UnfinishedRead(UnfinishedLast(cut));
        EXPECT_EQ(0u, before.result) << std::hex << before.result;
        EXPECT_EQ(1u, before.versions);
        EXPECT_TRUE(before.data == v0);
        EXPECT_EQ(std::vector<std::string>{cut}, UnfinishedListed(first));

        // The next append (through the set's last file, as the backup engine finds
        // it) takes the unfinished file's place, as version 1.
        EXPECT_EQ(std::vector<std::string>{cut}, UnfinishedWriteVersion(UnfinishedLast(cut), v1));
        EXPECT_EQ(cut, UnfinishedLast(first));
        const UnfinishedReading after = UnfinishedRead(cut);
        EXPECT_EQ(0u, after.result) << std::hex << after.result;
        EXPECT_EQ(2u, after.versions);
        EXPECT_TRUE(after.data == v1);
        EXPECT_TRUE(UnfinishedListed(first).empty());
    }
}

// Version 1 split over three files, its last one cut: the run never closed, so the
// set ends with version 0, though the run's first two files are finished.
TEST(UnfinishedFile, ARunCutOffAfterItsFirstFilesLeavesTheSetAtTheVersionBefore)
{
    ScratchFolder dir;
    const std::vector<unsigned char> v0 = RandomBytes(300 * 4096, 73);
    const std::vector<unsigned char> v1 = RandomBytes(300 * 4096, 74);
    const std::string first = dir.Path() + "run.RVD";
    ASSERT_EQ(std::vector<std::string>{first}, UnfinishedWriteVersion(first, v0));
    const std::vector<std::string> run = UnfinishedWriteVersion(first, v1, 3);
    ASSERT_EQ((std::vector<std::string>{dir.Path() + "run1.RVD", dir.Path() + "run2.RVD", dir.Path() + "run3.RVD"}),
              run);
    ASSERT_EQ(0, truncate(run[2].c_str(), UnfinishedSize(run[2]) - KS_IMG_TAIL_SIZE));

    for (const std::string& asked : {first, run[1], run[2]}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(first, UnfinishedLast(asked));
    }
    const UnfinishedReading read = UnfinishedRead(first);
    EXPECT_EQ(0u, read.result) << std::hex << read.result;
    EXPECT_EQ(1u, read.versions);
    EXPECT_TRUE(read.data == v0);

}

// An unfinished file of another set is never taken: the next file skips its name.
// The only file of a set, cut, is no set to read; a new backup to its path, when no
// writer holds it, takes it for a new set (see the backup tests for that whole run).
TEST(UnfinishedFile, NoOtherSetsUnfinishedFileIsReplaced)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 75);
    const std::string solo = dir.Path() + "solo.RVD";
    ASSERT_EQ(std::vector<std::string>{solo}, UnfinishedWriteVersion(solo, data));
    ASSERT_EQ(0, truncate(solo.c_str(), UnfinishedSize(solo) / 2));
    EXPECT_EQ(solo, UnfinishedLast(solo));
    EXPECT_EQ(0x00Cu, Kind(UnfinishedRead(solo).result));
    {
        CofranPtr writer;
        EXPECT_EQ(0u, writer->OpenCofran(Widen(solo).c_str(), KS_OPEN_BACKUP, nullptr, 0));
        EXPECT_EQ(0x25Du, Kind(CofranPtr()->OpenCofran(Widen(solo).c_str(), KS_OPEN_BACKUP, nullptr, 0)))
            << "held by the writer that took it";
    }

    // "other.RVD" is a finished set; "other1.RVD" an unfinished file of the set above.
    const std::string other = dir.Path() + "other.RVD";
    ASSERT_EQ(std::vector<std::string>{other}, UnfinishedWriteVersion(other, data));
    const std::string stranger = dir.Path() + "other1.RVD";
    ASSERT_EQ(0, std::system(("cp '" + solo + "' '" + stranger + "'").c_str()));
    EXPECT_EQ(other, UnfinishedLast(other));
    EXPECT_TRUE(UnfinishedListed(other).empty()) << "not a file of this set";
    EXPECT_EQ(std::vector<std::string>{dir.Path() + "other2.RVD"}, UnfinishedWriteVersion(other, data));
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(std::max<off_t>(UnfinishedSize(path), 0)));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void PutFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The contents of every file of a folder, by name.
std::vector<std::pair<std::string, std::vector<unsigned char>>> FolderBytes(const std::string& folder)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> out;
    for (const char* name : {"ver.RVD", "ver1.RVD", "ver2.RVD", "ver3.RVD", "ver4.RVD"})
        if (UnfinishedSize(folder + name) >= 0)
            out.emplace_back(name, FileBytes(folder + name));
    return out;
}

// Changes a finished file the way damage after the backup does.
struct LaterDamage {
    const char* what;
    bool tailStays; // the file's end still holds its tail record
    void (*apply)(std::vector<unsigned char>& file);
};

const LaterDamage kLaterDamage[] = {
    {"one byte of the tail changed", true, [](std::vector<unsigned char>& f) { f[f.size() - 192 + 160] ^= 0x01; }},
    {"the tail's magic changed, its checksum made to add up", true,
     [](std::vector<unsigned char>& f) {
         f[f.size() - 4] = static_cast<unsigned char>(f[f.size() - 4] + 1);
         const size_t sum = f.size() - 192 + 68;
         uint32_t value = f[sum] | f[sum + 1] << 8 | f[sum + 2] << 16 | uint32_t(f[sum + 3]) << 24;
         ++value;
         for (int i = 0; i < 4; ++i)
             f[sum + i] = static_cast<unsigned char>(value >> (8 * i));
     }},
    {"64 KiB taken from its middle", true,
     [](std::vector<unsigned char>& f) {
         f.erase(f.begin() + static_cast<long>(f.size() / 2), f.begin() + static_cast<long>(f.size() / 2 + 65536));
     }},
    {"its end cut off (a copy that ran out of room)", false,
     [](std::vector<unsigned char>& f) { f.resize(f.size() - std::min<size_t>(1u << 20, f.size() / 3)); }},
    {"the head's magic changed", true, [](std::vector<unsigned char>& f) { f[0] ^= 0x01; }},
    {"the head's version index changed", true, [](std::vector<unsigned char>& f) { f[40] ^= 0x01; }},
    {"a reserved byte of the head changed", true, [](std::vector<unsigned char>& f) { f[100] ^= 0x01; }},
    {"the head's previous path changed", true, [](std::vector<unsigned char>& f) { f[300] ^= 0x01; }},
};

// Version 0 in "ver.RVD", version 1 in "ver1.RVD" alone or in "ver1.RVD" to
// "ver3.RVD"; the newest file then damaged after the backup (its head or its tail).
// Where its end still holds a tail record the file was finished: the set reads as
// version 0, whole, through any file that names it, the damaged file is listed as
// damage after the set's end, nothing calls it unfinished, and no append, neither
// through the set's last file nor through its first, writes over it or over any file
// of its version (kind 0x00C). A file cut short holds no tail at its end: it is named
// as unfinished or cut short, the set reads as version 0.
TEST(UnfinishedFile, ANewestFileDamagedAfterTheBackupIsReportedAsDamageAndNeverOverwritten)
{
    for (const int files : {1, 3})
        for (const LaterDamage& damage : kLaterDamage) {
            SCOPED_TRACE(std::string(damage.what) + ", version 1 in " + std::to_string(files) + " file(s)");
            ScratchFolder dir;
            const std::vector<unsigned char> v0 = RandomBytes(300 * 4096, 81);
            const std::vector<unsigned char> v1 = RandomBytes(300 * 4096, 82);
            const std::string first = dir.Path() + "ver.RVD";
            ASSERT_EQ(std::vector<std::string>{first}, UnfinishedWriteVersion(first, v0, 1, 0));
            const std::vector<std::string> run = UnfinishedWriteVersion(first, v1, files, 0);
            const std::string newest = run.back();
            std::vector<unsigned char> bytes = FileBytes(newest);
            damage.apply(bytes);
            PutFileBytes(newest, bytes);
            const auto before = FolderBytes(dir.Path());

            if (damage.tailStays) {
                std::vector<std::string> asking = {first};
                if (files > 1)
                    asking.push_back(run.front()); // a finished file of the damaged version
                for (const std::string& asked : asking) {
                    SCOPED_TRACE(asked);
                    EXPECT_EQ(first, UnfinishedLast(asked));
                }
                const UnfinishedReading read = UnfinishedRead(first);
                EXPECT_EQ(0u, read.result) << std::hex << read.result;
                EXPECT_EQ(1u, read.versions);
                EXPECT_TRUE(v0 == read.data) << "version 0 reads whole";
                EXPECT_TRUE(UnfinishedListed(first).empty()) << "damage is not an unfinished backup";
                EXPECT_EQ(std::vector<std::string>{newest}, UnfinishedListed(first, KS_SEARCH_DAMAGED));
                EXPECT_EQ(0x00Cu,
                          Kind(CofranPtr()->OpenCofran(Widen(UnfinishedLast(first)).c_str(), KS_OPEN_BACKUP, nullptr, 0)));
                EXPECT_EQ(0x00Cu, Kind(CofranPtr()->OpenCofran(Widen(first).c_str(), KS_OPEN_BACKUP, nullptr, 0)))
                    << "an append through the first file";
                EXPECT_TRUE(before == FolderBytes(dir.Path())) << "every file as it was";
            } else {
                EXPECT_EQ(first, UnfinishedLast(newest));
                EXPECT_EQ(run, UnfinishedListed(first)) << "the run named as unfinished or cut short";
                const UnfinishedReading read = UnfinishedRead(UnfinishedLast(first));
                EXPECT_EQ(0u, read.result) << std::hex << read.result;
                EXPECT_EQ(1u, read.versions);
            }
        }
}

// Version 1 written over three files, then left as a backup cut off at a file switch
// or inside a file leaves it: the next file of 0 bytes (its head still in the write
// buffer), with part of a head, missing, or the second file cut short with no third.
// The run never closed: the set is version 0 through any of the files, the bare ones
// included, every file of the run is named as unfinished, and the next append
// replaces the whole run: no finished file of it stays with a number of its own.
TEST(UnfinishedFile, ARunCutOffAtAFileSwitchLeavesVersion0AndTheNextAppendReplacesTheWholeRun)
{
    const struct {
        const char* what;
        void (*leave)(const std::vector<std::string>& run);
        size_t filesLeft;
    } cases[] = {
        {"the third file of 0 bytes", [](const std::vector<std::string>& run) { ASSERT_EQ(0, truncate(run[2].c_str(), 0)); }, 3},
        {"the third file with part of its head",
         [](const std::vector<std::string>& run) { ASSERT_EQ(0, truncate(run[2].c_str(), 100)); }, 3},
        {"the third file missing", [](const std::vector<std::string>& run) { ASSERT_EQ(0, unlink(run[2].c_str())); }, 2},
        {"the second file cut short, no third",
         [](const std::vector<std::string>& run) {
             ASSERT_EQ(0, unlink(run[2].c_str()));
             ASSERT_EQ(0, truncate(run[1].c_str(), UnfinishedSize(run[1]) / 2));
         },
         2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ScratchFolder dir;
        const std::vector<unsigned char> v0 = RandomBytes(300 * 4096, 83);
        const std::vector<unsigned char> v1 = RandomBytes(300 * 4096, 84);
        const std::string first = dir.Path() + "ver.RVD";
        ASSERT_EQ(std::vector<std::string>{first}, UnfinishedWriteVersion(first, v0));
        const std::vector<std::string> run = UnfinishedWriteVersion(first, v1, 3);
        k.leave(run);
        const std::vector<std::string> left(run.begin(), run.begin() + static_cast<long>(k.filesLeft));

        std::vector<std::string> asked = left;
        asked.insert(asked.begin(), first);
        for (const std::string& path : asked) {
            SCOPED_TRACE(path);
            EXPECT_EQ(first, UnfinishedLast(path));
        }
        const UnfinishedReading read = UnfinishedRead(first);
        EXPECT_EQ(0u, read.result) << std::hex << read.result;
        EXPECT_EQ(1u, read.versions);
        EXPECT_TRUE(read.data == v0);
        EXPECT_EQ(left, UnfinishedListed(first));

        EXPECT_EQ(std::vector<std::string>{run[0]}, UnfinishedWriteVersion(UnfinishedLast(first), v1));
        EXPECT_EQ(-1, UnfinishedSize(run[1])) << "no file of the cut-off run is left";
        EXPECT_EQ(-1, UnfinishedSize(run[2]));
        const UnfinishedReading after = UnfinishedRead(UnfinishedLast(first));
        EXPECT_EQ(0u, after.result) << std::hex << after.result;
        EXPECT_EQ(2u, after.versions);
        EXPECT_TRUE(after.data == v1);
        EXPECT_TRUE(UnfinishedListed(first).empty());
    }
}

} // namespace
