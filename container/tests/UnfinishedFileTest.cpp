// A file that a backup never finished (a valid head, no valid tail: the process was
// killed or the power failed while it was written) belongs to no set. The set ends
// at its last finished file for every reader, the files a newer version left
// unfinished are listed as such, and the next backup through the set writes its
// file in the unfinished one's place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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
                                                int files = 1)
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
        EXPECT_EQ(0u, c->BeginBackup(next, 0, nullptr, nullptr, 6, 0));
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

// The files of the set at path that a backup never finished.
std::vector<std::string> UnfinishedListed(const std::string& path)
{
    std::vector<std::string> paths;
    CofranPtr c;
    unsigned long count = 0;
    EXPECT_EQ(0u, c->GetBackupImg(GUID{}, Widen(path).c_str(), nullptr, &count, KS_SEARCH_UNFINISHED));
    std::vector<_KS_IMG> files(count + 1);
    EXPECT_EQ(0u, c->GetBackupImg(GUID{}, Widen(path).c_str(), files.data(), &count, KS_SEARCH_UNFINISHED));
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
// set ends with version 0, though the run's first two files are finished. With its
// last file missing instead (no sign of a crash), the set is the cut-short one it
// always was, and readers refuse it.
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

    ASSERT_EQ(0, unlink(run[2].c_str()));
    EXPECT_EQ(run[1], UnfinishedLast(first));
    CofranPtr c;
    ASSERT_EQ(0u, c->OpenCofran(Widen(run[1]).c_str(), KS_OPEN_RANDOM, nullptr, 0));
    _KS_VERSION versions[2];
    EXPECT_EQ(0x016u, Kind(c->GetBackupVer(versions, 2))) << "not the set's last file";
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

} // namespace
