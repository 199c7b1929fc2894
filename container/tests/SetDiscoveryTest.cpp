// Which files a set is read from when it was copied or renamed: the files beside the
// file opened come first, under that file's own name and then under the set's
// recorded name; the folder the set records for its files is looked in only for a
// file that is not there at all. A copy is never checked or restored from its
// originals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "TestSet.h"

namespace {

std::string DiscoveryNarrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A set of three files written by hand into folder (the way a full disc or file ends).
std::vector<std::string> DiscoveryThreeFiles(const std::string& folder, const std::vector<unsigned char>& data)
{
    std::vector<std::string> files;
    CofranPtr c;
    const std::wstring first = Widen(folder + "set.rvd");
    files.push_back(DiscoveryNarrow(first));
    EXPECT_EQ(0u, c->OpenCofran(first.c_str(), KS_OPEN_BACKUP, nullptr, 0));
    EXPECT_EQ(0u, c->BeginBackup(first.c_str(), 0, nullptr, nullptr, 6, 0));
    const _KS_VOLUME v = NtfsVolume(8, 100000);
    EXPECT_EQ(0u, c->WriteVolumeInfo(&v, 256));
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            EXPECT_EQ(0u, c->EndBackup(1));
            wchar_t next[300];
            EXPECT_EQ(0u, c->GetAvailableCofranName(next, 300));
            files.push_back(DiscoveryNarrow(next));
            EXPECT_EQ(0u, c->BeginBackup(next, 0, nullptr, nullptr, 6, 0));
        }
        EXPECT_EQ(0u, c->WriteData(part * 100, data.data() + part * 100 * 4096, 100, 0));
    }
    EXPECT_EQ(0u, c->EndBackup(0));
    return files;
}

void DiscoveryCopy(const std::string& from, const std::string& to)
{
    ASSERT_EQ(0, std::system(("cp '" + from + "' '" + to + "'").c_str()));
}

// The set's files copied beside them under another base: base + number + extension.
std::vector<std::string> DiscoveryCopiesAs(const std::vector<std::string>& set, const std::string& folder,
                                           const std::string& base, const std::string& extension)
{
    std::vector<std::string> copies;
    for (size_t i = 0; i < set.size(); ++i) {
        copies.push_back(folder + base + (i == 0 ? std::string() : std::to_string(i)) + extension);
        DiscoveryCopy(set[i], copies.back());
    }
    return copies;
}

// The file name after the last '/'.
std::string DiscoveryNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::vector<std::string> DiscoveryListed(const std::wstring& last)
{
    std::vector<std::string> paths;
    CofranPtr c;
    EXPECT_EQ(0u, c->OpenCofran(last.c_str(), KS_OPEN_RANDOM, nullptr, 0));
    unsigned long count = 0;
    EXPECT_EQ(0u, c->GetBackupImg(nullptr, &count));
    std::vector<_KS_IMG> files(count + 1);
    EXPECT_EQ(0u, c->GetBackupImg(files.data(), &count));
    for (unsigned long i = 0; i < count; ++i)
        paths.push_back(DiscoveryNarrow(files[i].Path));
    return paths;
}

// Reads the whole volume; the first failure, or 0.
unsigned long DiscoveryReadAll(const std::wstring& last, std::vector<unsigned char>& out)
{
    CofranPtr c;
    unsigned long rc = c->OpenCofran(last.c_str(), KS_OPEN_RANDOM, nullptr, 0);
    _KS_VOLUME v;
    if (rc == 0)
        rc = c->GetVolumes(&v, 1);
    if (rc == 0)
        rc = c->OpenVolume(&v);
    out.assign(300 * 4096, 0);
    for (uint32_t at = 0; rc == 0 && at < 300;) {
        unsigned long got = 0;
        rc = c->ReadData(at, out.data() + at * 4096, 300 - at, &got);
        if (rc == 0 && got == 0)
            return 0xFFFFFFFFul;
        at += got;
    }
    return rc;
}

// A byte of a file's head changed: its checksum no longer holds.
void DiscoverySpoilHead(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    std::fseek(f, 100, SEEK_SET);
    const int c = std::fgetc(f);
    std::fseek(f, 100, SEEK_SET);
    std::fputc(c ^ 0x5A, f);
    std::fclose(f);
}

// A set of one file and one version, written through path.
void DiscoveryOneFileSet(const std::string& path, const std::vector<unsigned char>& data)
{
    CofranPtr c;
    const std::wstring wide = Widen(path);
    ASSERT_EQ(0u, c->OpenCofran(wide.c_str(), KS_OPEN_BACKUP, nullptr, 0));
    ASSERT_EQ(0u, c->BeginBackup(wide.c_str(), 0, nullptr, nullptr, 6, 0));
    const _KS_VOLUME v = NtfsVolume(8, 100000);
    ASSERT_EQ(0u, c->WriteVolumeInfo(&v, 256));
    ASSERT_EQ(0u, c->WriteData(0, data.data(), 300, 0));
    ASSERT_EQ(0u, c->EndBackup(0));
}

// Appends a version to the set through the file at path, as a backup onto an
// existing set does; the new file's path.
std::string DiscoveryAppend(const std::string& path, const std::vector<unsigned char>& data)
{
    CofranPtr c;
    EXPECT_EQ(0u, c->OpenCofran(Widen(path).c_str(), KS_OPEN_BACKUP, nullptr, 0));
    wchar_t next[300] = {};
    EXPECT_EQ(0u, c->GetAvailableCofranName(next, 300));
    EXPECT_EQ(0u, c->BeginBackup(next, 0, nullptr, nullptr, 6, 0));
    const _KS_VOLUME v = NtfsVolume(8, 100000);
    EXPECT_EQ(0u, c->WriteVolumeInfo(&v, 256));
    EXPECT_EQ(0u, c->WriteData(0, data.data(), 300, 0));
    EXPECT_EQ(0u, c->EndBackup(0));
    return DiscoveryNarrow(next);
}

std::string DiscoveryLast(const std::string& path, unsigned long byNameNumber)
{
    wchar_t last[300] = {};
    EXPECT_EQ(0u, CofranPtr()->SearchLastCofran(Widen(path).c_str(), last, 300, byNameNumber));
    return DiscoveryNarrow(last);
}

TEST(SetDiscovery, ARenamedCopyBesideTheOriginalIsReadFromItsOwnFiles)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 31);
    const std::vector<std::string> set = DiscoveryThreeFiles(dir.Path(), data);
    ASSERT_EQ(3u, set.size());
    // "set.rvd", "set1.RVD", "set2.RVD" copied as "copy.rvd", "copy1.rvd", "copy2.rvd".
    const std::vector<std::string> copies = DiscoveryCopiesAs(set, dir.Path(), "copy", ".rvd");
    wchar_t last[300] = {};
    ASSERT_EQ(0u, CofranPtr()->SearchLastCofran(Widen(copies[0]).c_str(), last, 300, 0));
    EXPECT_EQ(DiscoveryNameOf(copies[2]), DiscoveryNameOf(DiscoveryNarrow(last))) << "the copy's last file, not the original's";
    const std::vector<std::string> listed = DiscoveryListed(Widen(copies[2]));
    ASSERT_EQ(3u, listed.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(copies[2 - i], listed[i]);

    // The copy's middle file damaged: reading the copy fails, whatever stands beside it.
    DiscoverySpoilHead(copies[1]);
    std::vector<unsigned char> read;
    EXPECT_NE(0u, DiscoveryReadAll(Widen(copies[2]), read));
    for (const std::string& path : DiscoveryListed(Widen(copies[2])))
        EXPECT_EQ(0u, DiscoveryNameOf(path).compare(0, 4, "copy")) << path;
    EXPECT_EQ(0u, DiscoveryReadAll(Widen(set[2]), read)) << "the original is whole";
    EXPECT_EQ(data, read);
}

TEST(SetDiscovery, ASingleFileCopyUnderAnotherNameIsCheckedAsItselfNotAsItsOriginal)
{
    ScratchFolder dir;
    CofranPtr c;
    const std::wstring original = dir.WPath("alone.rvd");
    ASSERT_EQ(0u, c->OpenCofran(original.c_str(), KS_OPEN_BACKUP, nullptr, 0));
    ASSERT_EQ(0u, c->BeginBackup(original.c_str(), 0, nullptr, nullptr, 6, 0));
    const _KS_VOLUME v = NtfsVolume(8, 100000);
    ASSERT_EQ(0u, c->WriteVolumeInfo(&v, 256));
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 32);
    ASSERT_EQ(0u, c->WriteData(0, data.data(), 300, 0));
    ASSERT_EQ(0u, c->EndBackup(0));
    // Two copies on either side of the original in any folder order.
    for (const char* name : {"a-copy.rvd", "z-copy.rvd"}) {
        SCOPED_TRACE(name);
        DiscoveryCopy(DiscoveryNarrow(original), dir.Path() + name);
        wchar_t last[300] = {};
        ASSERT_EQ(0u, c->SearchLastCofran(dir.WPath(name).c_str(), last, 300, 0));
        EXPECT_EQ(DiscoveryNarrow(dir.WPath(name)), DiscoveryNarrow(last));
        const std::vector<std::string> listed = DiscoveryListed(dir.WPath(name));
        ASSERT_EQ(1u, listed.size());
        EXPECT_EQ(dir.Path() + name, listed[0]);
    }
    wchar_t last[300] = {};
    ASSERT_EQ(0u, c->SearchLastCofran(original.c_str(), last, 300, 0));
    EXPECT_EQ(DiscoveryNarrow(original), DiscoveryNarrow(last));
}

TEST(SetDiscovery, TheRecordedFolderIsLookedInOnlyForAFileThatIsNotBesideTheOpenedOne)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 33);
    ASSERT_EQ(0, mkdir((dir.Path() + "written").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir.Path() + "copy").c_str(), 0755));
    const std::vector<std::string> set = DiscoveryThreeFiles(dir.Path() + "written/", data);
    ASSERT_EQ(3u, set.size());
    std::vector<std::string> copies;
    for (const std::string& file : set) {
        copies.push_back(dir.Path() + "copy/" + DiscoveryNameOf(file));
        DiscoveryCopy(file, copies.back());
    }
    const struct {
        const char* change;
        bool readable;
        size_t listed;
    } cases[] = {
        {"whole", true, 3},
        {"first file gone", true, 3},  // found where the set says it was written
        {"first file another set's", true, 3}, // not this set's file: as if gone
        // Listed as the copy's own damaged file, which a reader then calls damaged.
        {"middle file spoilt", false, 3},
    };
    const std::string stranger = dir.Path() + "stranger.rvd";
    {
        CofranPtr c;
        const std::wstring path = Widen(stranger);
        ASSERT_EQ(0u, c->OpenCofran(path.c_str(), KS_OPEN_BACKUP, nullptr, 0));
        ASSERT_EQ(0u, c->BeginBackup(path.c_str(), 0, nullptr, nullptr, 6, 0));
        const _KS_VOLUME v = NtfsVolume(8, 100000);
        ASSERT_EQ(0u, c->WriteVolumeInfo(&v, 256));
        ASSERT_EQ(0u, c->WriteData(0, data.data(), 10, 0));
        ASSERT_EQ(0u, c->EndBackup(0));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        for (size_t i = 0; i < set.size(); ++i)
            DiscoveryCopy(set[i], copies[i]);
        if (std::strcmp(c.change, "first file gone") == 0) {
            ASSERT_EQ(0, std::remove(copies[0].c_str()));
        }
        if (std::strcmp(c.change, "first file another set's") == 0)
            DiscoveryCopy(stranger, copies[0]);
        if (std::strcmp(c.change, "middle file spoilt") == 0)
            DiscoverySpoilHead(copies[1]);
        const std::vector<std::string> listed = DiscoveryListed(Widen(copies[2]));
        ASSERT_EQ(c.listed, listed.size());
        EXPECT_EQ(copies[2], listed[0]);
        if (c.listed > 1) {
            EXPECT_EQ(copies[1], listed[1]) << "the copy's own middle file";
        }
        if (c.listed > 2) {
            const bool firstBeside = std::strcmp(c.change, "whole") == 0 || std::strcmp(c.change, "middle file spoilt") == 0;
            EXPECT_EQ(firstBeside ? copies[0] : set[0], listed[2]);
        }
        std::vector<unsigned char> read;
        const unsigned long rc = DiscoveryReadAll(Widen(copies[2]), read);
        EXPECT_EQ(c.readable, rc == 0) << std::hex << rc;
        if (c.readable) {
            EXPECT_EQ(data, read);
        } else {
            EXPECT_EQ(0x00Cu, Kind(rc)) << "the copy's middle file is damaged, not missing";
        }
    }
}

// A copy taken of a set of one version, and a second version appended to the
// original afterwards: the copy ends where it was taken. Its last file is the copy
// itself, whichever number the original's new file has, and a version appended
// through the copy is the copy's own, named as the copy is.
TEST(SetDiscovery, ACopyEndsWhereItWasTakenThoughItsOriginalGrewLater)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 34);
    const std::string original = dir.Path() + "set.rvd";
    const std::string copy = dir.Path() + "copy.rvd";
    DiscoveryOneFileSet(original, data);
    DiscoveryCopy(original, copy);
    const std::string grown = DiscoveryAppend(original, data);
    ASSERT_EQ("set1.RVD", DiscoveryNameOf(grown));
    for (unsigned long byNameNumber : {0ul, 1ul}) {
        SCOPED_TRACE(byNameNumber);
        EXPECT_EQ(copy, DiscoveryLast(copy, byNameNumber)) << "the copy, not the original's newer file";
        EXPECT_EQ(grown, DiscoveryLast(original, byNameNumber));
    }
    {
        CofranPtr c;
        ASSERT_EQ(0u, c->OpenCofran(Widen(copy).c_str(), KS_OPEN_SEQUENTIAL, nullptr, 0));
        _KS_IMG_FILE_INFO info{};
        ASSERT_EQ(0u, c->GetCofranInfo(&info));
        EXPECT_EQ(1u, info.VersionCount);
        // Listed from the copy by its path, as the checker lists a set.
        const GUID fromHead{};
        unsigned long count = 0;
        ASSERT_EQ(0u, c->GetBackupImg(fromHead, Widen(copy).c_str(), nullptr, &count, KS_SEARCH_SET));
        std::vector<_KS_IMG> files(count + 1);
        ASSERT_EQ(0u, c->GetBackupImg(fromHead, Widen(copy).c_str(), files.data(), &count, KS_SEARCH_SET));
        ASSERT_EQ(1u, count);
        EXPECT_EQ(copy, DiscoveryNarrow(files[0].Path));
    }

    const std::string copyGrown = DiscoveryAppend(copy, data);
    EXPECT_EQ("copy1.RVD", DiscoveryNameOf(copyGrown));
    const InspectedFile written = Inspect(copyGrown);
    EXPECT_EQ(std::u16string(u"copy"), std::u16string(written.head.BaseName));
    EXPECT_EQ(copyGrown, DiscoveryLast(copy, 0));
    EXPECT_EQ(grown, DiscoveryLast(original, 0)) << "the original keeps its own newest file";
    std::vector<unsigned char> read;
    EXPECT_EQ(0u, DiscoveryReadAll(Widen(copyGrown), read));
    EXPECT_EQ(data, read);
}

// The names the set opened through last gives its three files by their stream
// offsets; by their file numbers it must give the same.
std::vector<std::string> DiscoveryNamesGiven(const std::string& last)
{
    std::vector<std::string> given;
    CofranPtr reader;
    EXPECT_EQ(0u, reader->OpenCofran(Widen(last).c_str(), KS_OPEN_SEQUENTIAL, nullptr, 0));
    _KS_VERSION version{};
    EXPECT_EQ(0u, reader->GetBackupVer(&version, 1));
    _KS_IMGNAME_NO names[3] = {};
    EXPECT_EQ(0u, reader->GetBackupImgNameInfo(names, 3));
    for (unsigned long n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        wchar_t out[300] = {};
        unsigned long number = 99;
        EXPECT_EQ(0u, reader->GetCofranNameFromOffset(&version, 1, names, 3, names[n].Base, out, 300, &number));
        EXPECT_EQ(n, number);
        given.push_back(DiscoveryNarrow(out));
        EXPECT_EQ(0u, reader->GetCofranNameFromCofranNo(&version, 1, names, 3, n, out, 300));
        EXPECT_EQ(given.back(), DiscoveryNarrow(out)) << "by number as by offset";
    }
    return given;
}

// A split set renamed as a whole beside its original ("set*.rvd" copied as
// "COPY*.RVD"): opened through the copy's last file, every file of the set is named
// as the copy's; a file the copy lacks is named by the original's file of that
// number, and a copy's file that is there but damaged keeps its own name.
TEST(SetDiscovery, ACopyOpenedThroughItsLastFileNamesItsOwnFiles)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 35);
    const std::vector<std::string> set = DiscoveryThreeFiles(dir.Path(), data);
    ASSERT_EQ(3u, set.size());
    const std::vector<std::string> copies = DiscoveryCopiesAs(set, dir.Path(), "COPY", ".RVD");
    const struct {
        const char* change;
        std::string named1; // the name given for the middle file
    } cases[] = {
        {"whole", copies[1]},
        {"copy's middle file gone", set[1]},
        {"copy's middle file damaged", copies[1]},
        {"middle file gone from both", copies[1]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        if (std::strcmp(c.change, "copy's middle file gone") == 0) {
            ASSERT_EQ(0, std::remove(copies[1].c_str()));
        }
        if (std::strcmp(c.change, "copy's middle file damaged") == 0) {
            DiscoveryCopy(set[1], copies[1]);
            DiscoverySpoilHead(copies[1]);
        }
        if (std::strcmp(c.change, "middle file gone from both") == 0) {
            ASSERT_EQ(0, std::remove(copies[1].c_str()));
            ASSERT_EQ(0, std::remove(set[1].c_str()));
        }
        EXPECT_EQ((std::vector<std::string>{copies[0], c.named1, copies[2]}), DiscoveryNamesGiven(copies[2]));
    }
}

// A split set "set.rvd", "set1.RVD", "set2.RVD" copied beside itself as "copy.rvd",
// "COPY1.RVD", "copy2.rvd": whichever file the copy is opened through, its last file,
// its listing and the names given for each of its file numbers are the copy's files
// (the names given spelt by the naming rule, which finds a file in any case), never
// the original's of that number.
TEST(SetDiscovery, ACopyWhoseFilesDifferInLetterCaseNamesItsOwnFiles)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 36);
    const std::vector<std::string> set = DiscoveryThreeFiles(dir.Path(), data);
    ASSERT_EQ((std::vector<std::string>{dir.Path() + "set.rvd", dir.Path() + "set1.RVD", dir.Path() + "set2.RVD"}),
              set);
    const std::vector<std::string> copies = {dir.Path() + "copy.rvd", dir.Path() + "COPY1.RVD",
                                             dir.Path() + "copy2.rvd"};
    for (size_t i = 0; i < set.size(); ++i)
        DiscoveryCopy(set[i], copies[i]);
    for (const std::string& opened : copies) {
        SCOPED_TRACE(opened);
        EXPECT_EQ(copies[2], DiscoveryLast(opened, 0));
        EXPECT_EQ(copies[2], DiscoveryLast(opened, 1));
    }
    EXPECT_EQ((std::vector<std::string>{copies[2], copies[1], copies[0]}), DiscoveryListed(Widen(copies[2])));
    const std::vector<std::string> given = DiscoveryNamesGiven(copies[2]);
    ASSERT_EQ(3u, given.size());
    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ(0, strcasecmp(copies[n].c_str(), given[n].c_str())) << given[n];
    std::vector<unsigned char> read;
    ASSERT_EQ(0u, DiscoveryReadAll(Widen(copies[2]), read));
    EXPECT_TRUE(read == data);
}

// Every file of the set in a folder, listed from a file of a copy beside its
// original: the files named as the file asked about come first, so that a caller
// taking the first file of a number takes the copy's own.
TEST(SetDiscovery, AFolderListingGivesTheFilesNamedAsTheFileAskedAboutFirst)
{
    ScratchFolder dir;
    const std::vector<unsigned char> data = RandomBytes(300 * 4096, 36);
    const std::vector<std::string> set = DiscoveryThreeFiles(dir.Path(), data);
    ASSERT_EQ(3u, set.size());
    const std::vector<std::string> copies = DiscoveryCopiesAs(set, dir.Path(), "copy", ".rvd");
    for (const std::vector<std::string>* named : {&copies, &set}) {
        const std::string asked = named->back();
        SCOPED_TRACE(asked);
        CofranPtr c;
        const GUID fromHead{};
        unsigned long count = 8;
        _KS_IMG files[8];
        ASSERT_EQ(0u, c->GetBackupImg(fromHead, Widen(asked).c_str(), files, &count, KS_SEARCH_FOLDER));
        ASSERT_EQ(6u, count);
        for (unsigned long i = 0; i < count; ++i) {
            const std::string path = DiscoveryNarrow(files[i].Path);
            const bool namedAsAsked = std::find(named->begin(), named->end(), path) != named->end();
            EXPECT_EQ(i < 3, namedAsAsked) << i << " " << path;
        }
    }
}

} // namespace
