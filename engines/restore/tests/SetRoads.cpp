/*
 * Helpers the set tests use to question each road. These are the backup tool run by a shell with
 * its output captured, a scan of that output for the result code, and sha256 sums of files and
 * folders. They also cover the restore engine's version listing, and a full restore of the newest
 * version judged against the volume as it was.
 */
#include "SetRoads.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CommandOutput.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"

std::string BackupToolOutput(const BackupToolRun& run, const std::string& environment)
{
    // Environment goes first so its assignments apply to the tool alone; each argument is
    // single-quoted, and stderr is merged so refusals are captured too.
    std::string line = environment + " RVD_DISK_IMAGES='" + run.disks + "' '" + run.tool + "'";
    for (const std::string& arg : run.args)
        line += " '" + arg + "'";
    return CommandOutput(line + " 2>&1");
}

unsigned long BackupToolResultIn(const std::string& out)
{
    // The last occurrence of a mark counts; "result 0x" is tried first, so an output holding both
    // gives the run's end result.
    for (const char* mark : {"result 0x", "backup refused: 0x"}) {
        const size_t at = out.rfind(mark);
        if (at != std::string::npos)
            return std::strtoul(out.c_str() + at + std::strlen(mark), nullptr, 16);
    }
    return ~0ul;
}

std::string FileSha256(const std::string& path) { return CommandOutput("sha256sum < '" + path + "'"); }

std::map<std::string, std::string> FolderSha256(const std::string& folder)
{
    std::map<std::string, std::string> sums;
    for (const std::string& name : FilesIn(folder))
        sums[name] = FileSha256(folder + "/" + name);
    return sums;
}

unsigned long VersionsListedThrough(const std::string& path, unsigned long* result)
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring wide = Wide(path);
    unsigned long count = 0;
    // As its callers ask: the count, then the versions.
    *result = engine->GetImageVersions(nullptr, 0, &count, &wide[0]);
    if (*result != 0)
        return 0;
    // Asked with room for one record more than counted; the count returned is the one from the
    // second call.
    std::vector<_KS_VERSION> listed(count + 1);
    *result = engine->GetImageVersions(listed.data(), count + 1, &count, &wide[0]);
    return *result == 0 ? count : 0;
}

void ExpectNewestRestoredAs(const std::string& path, const std::string& volumeThen)
{
    const BackupDisk& disk = BackupDisk::Get();
    // The folder sits beside the set's folder: for /w/set/A.RVD it is /w/set-restored.
    const std::string folder = path.substr(0, path.rfind('/')) + "-restored";
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    const std::string target = MakeTargetDisk(folder);
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    // Only the FAT16 partition is restored, and the run must end with result 0 before anything is
    // compared.
    const RestoreOutcome outcome = RunRestore(engine.get(), Wide(path), {disk.fat16});
    ASSERT_EQ(0u, outcome.last.Result) << std::hex << outcome.last.Result;
    const std::string restored = folder + "/restored.vol";
    ASSERT_FALSE(ExtractPartition(target, disk.fat16.start, disk.fat16.sectors, restored).empty());
    ExpectSameFat(restored, volumeThen, folder);
    EXPECT_EQ(FileSha256(restored), FileSha256(volumeThen)) << "sector for sector";
}
