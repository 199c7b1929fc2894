/*
 * Helpers for the restore walks. They open a set through the engine's count-then-fill calls and
 * follow a run by polling its progress. Sectors of disk images are cut out or hashed with dd,
 * volume files are compared with the mtools, fsck.fat and ntfs-3g tools, and sfdisk's dump is
 * parsed into rows. Results are reported through gtest expectations rather than returned errors,
 * so a failing tool marks the test and the helper carries on. The one exception is an assert on an
 * empty listing, which returns early from that helper.
 */
#include "WalkSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "CommandOutput.h"
#include "FatFsInfoCheck.h"

OpenedSet OpenSetForRestore(ITasque& tasque, const std::wstring& path)
{
    OpenedSet set;
    // The copy is needed because the engine takes a non-const wide string, so the caller's path is
    // never written through.
    std::wstring p = path;
    unsigned long count = 0;
    // The first call has no buffer and only reports the count; the second call fills a vector of
    // that size.
    EXPECT_EQ(0u, tasque.RestoreGetImageVersions(nullptr, 0, &count, &p[0]));
    std::vector<_KS_VERSION> versions(count);
    EXPECT_EQ(0u, tasque.RestoreGetImageVersions(versions.data(), count, &count, &p[0]));
    // With no versions the set comes back value-initialised, with no volumes.
    if (versions.empty() || count == 0)
        return set;
    set.version = versions[count - 1];
    EXPECT_EQ(0u, tasque.RestoreSetImgInfo(&set.version, &p[0]));
    EXPECT_EQ(0u, tasque.RestoreGetImgVolumes(nullptr, 0, &count, &set.version));
    set.volumes.resize(count);
    EXPECT_EQ(0u, tasque.RestoreGetImgVolumes(set.volumes.data(), count, &count, &set.version));
    // The vector is trimmed to the count the filling call reported, in case it is smaller than the
    // first count.
    set.volumes.resize(count);
    return set;
}

KSProgressInfoT<wchar_t> FollowRunToEnd(ITasque& tasque, const std::function<void()>& eachPoll)
{
    KSProgressInfoT<wchar_t> p{};
    EXPECT_EQ(0u, tasque.RestoreExecute());
    // A bounded wait: a run that never ends fails the test instead of hanging it.
    for (int i = 0; i < 1500; ++i) {
        tasque.RestoreGetProgress(&p);
        if (p.State == RESTORE_STATE_FINISH || p.State == RESTORE_STATE_USER_CANCEL)
            return p;
        if (eachPoll)
            eachPoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The last progress read is still returned, so callers can inspect the state where the run
    // stopped.
    ADD_FAILURE() << "the run did not end";
    return p;
}

// Sectors are 512 bytes, so first 2048 becomes skip=1048576. The out path is returned so a call
// can pass it straight on.
std::string CutSectors(const std::string& disk, uint64_t first, uint64_t count, const std::string& out)
{
    // Whole mebibytes a read, counted in bytes; runs of zeros become holes.
    EXPECT_EQ(0, std::system(("dd if='" + disk + "' of='" + out + "' bs=1M iflag=skip_bytes,count_bytes skip=" +
                              std::to_string(first * 512) + " count=" + std::to_string(count * 512) +
                              " conv=sparse status=none").c_str()));
    return out;
}

std::string SectorsMd5(const std::string& disk, uint64_t first, uint64_t count)
{
    // With bs=512, skip and count are already in sectors. The result is md5sum's whole output
    // line, not just the hash.
    return CommandOutput("dd if='" + disk + "' bs=512 skip=" + std::to_string(first) + " count=" +
                         std::to_string(count) + " status=none | md5sum");
}

// Every name of a FAT volume file (the long one), hidden and system files too, with
// its attributes (mattrib), then each file's name and the md5 of its bytes (mtype), in
// one shell.
std::string FatFilesDigest(const std::string& image)
{
    const std::string at = "'" + image + "'";
    // Errors from mattrib and mdir are discarded. Lines ending in '/' are dropped, so only those
    // names are read with mtype.
    return CommandOutput("export MTOOLS_SKIP_CHECK=1; mattrib -/ -i " + at + " :: 2>/dev/null; mdir -a -b -/ -i " + at +
                         " :: 2>/dev/null | grep -v '/$' | while IFS= read -r name; do printf '%s ' \"$name\"; mtype -i " +
                         at + " \"$name\" | md5sum; done");
}

void ExpectSameFatFiles(const std::string& restored, const std::string& original)
{
    // fsck.fat -n checks without changing the image; on failure its output is attached to the
    // message.
    for (const std::string& image : {restored, original})
        EXPECT_EQ(0, std::system(("fsck.fat -n '" + image + "' >/dev/null 2>&1").c_str()))
            << CommandOutput("fsck.fat -n '" + image + "' 2>&1");
    const std::string files = FatFilesDigest(original);
    // The digest must name at least one file, so two empty listings cannot pass as equal; the
    // assert leaves the function at once.
    ASSERT_NE(files.find("::/"), std::string::npos);
    EXPECT_EQ(FatFilesDigest(restored), files);
    EXPECT_EQ("", FatFsInfoFaults(restored, original));
}

void ExpectSameNtfsFiles(const std::string& restored, const std::string& original)
{
    EXPECT_EQ(0, std::system(("ntfsfix -n '" + restored + "' >/dev/null 2>&1").c_str()))
        << CommandOutput("ntfsfix -n '" + restored + "' 2>&1");
    const std::string files = CommandOutput("ntfsls '" + original + "'");
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files, CommandOutput("ntfsls '" + restored + "'"));
    // The last line may lack a newline: find then gives npos, substr takes the rest, and at jumps
    // to the end.
    for (size_t at = 0; at < files.size();) {
        const size_t nl = files.find('\n', at);
        const std::string name = files.substr(at, nl - at);
        at = nl == std::string::npos ? files.size() : nl + 1;
        // The backup leaves the contents of the paging and hibernation files out.
        if (name.empty() || name[0] == '$' || name == "pagefile.sys" || name == "hiberfil.sys")
            continue;
        EXPECT_EQ(CommandOutput("ntfscat '" + original + "' '" + name + "' | md5sum"),
                  CommandOutput("ntfscat '" + restored + "' '" + name + "' | md5sum"))
            << name;
    }
}

std::vector<TableRow> TableOf(const std::string& disk)
{
    std::vector<TableRow> rows;
    // stderr is dropped, so an unreadable disk yields an empty dump and no rows.
    const std::string dump = CommandOutput("sfdisk --dump '" + disk + "' 2>/dev/null");
    for (size_t at = 0; at < dump.size();) {
        const size_t nl = dump.find('\n', at);
        const std::string line = dump.substr(at, nl - at);
        at = nl == std::string::npos ? dump.size() : nl + 1;
        // Lines lacking any of the three keys, such as the header lines, are skipped.
        const size_t start = line.find("start="), size = line.find("size="), type = line.find("type=");
        if (start == std::string::npos || size == std::string::npos || type == std::string::npos)
            continue;
        TableRow row;
        // stoull skips the padding after "start=" and stops at the comma. For example, "start=
        // 2048, size= 204800, type=7, bootable" gives 2048, 204800, type 7 and bootable true.
        row.start = std::stoull(line.substr(start + 6));
        row.size = std::stoull(line.substr(size + 5));
        // The type is read in base 16, so "type=ef" becomes 239.
        row.type = static_cast<unsigned>(std::stoul(line.substr(type + 5), nullptr, 16));
        row.bootable = line.find("bootable") != std::string::npos;
        rows.push_back(row);
    }
    return rows;
}
