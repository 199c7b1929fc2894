// The checker over a version appended with other volumes than the version before it:
// version 0 holds the FAT16 volume, version 1 another first volume (FAT32, FAT32 and
// FAT16, NTFS), appended as the backup engine's set modes 1 and 2 append. Each
// version's volumes are its own, whatever the older version numbered alike: the check
// of the newest version, at one worker and at eight, agrees with a restore of that
// version, whose volumes fsck.fat, mtools and ntfs-3g's tools find equal to the disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "IKSRestore.h"
#include "KilledBackup.h"
#include "NewestVersionCheck.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"

namespace {

struct AppendedCase {
    const char* name;
    const char* setMode; // the backup tool's option
    std::vector<FixturePartition BackupDisk::*> volumes;
};

void PrintTo(const AppendedCase& c, std::ostream* out) { *out << c.name; }

BackupToolRun AppendedRun(const std::string& path, const std::vector<std::string>& options,
                          const std::vector<FixturePartition BackupDisk::*>& volumes)
{
    const BackupDisk& disk = BackupDisk::Get();
    BackupToolRun run{BACKUP_TOOL_FILE, disk.Path(), options};
    run.args.push_back(path);
    for (FixturePartition BackupDisk::*volume : volumes)
        run.args.push_back("0:" + std::to_string((disk.*volume).index));
    return run;
}

void ExpectRestoredEqual(const std::string& set, const std::string& folder,
                         const std::vector<FixturePartition BackupDisk::*>& volumes)
{
    const BackupDisk& disk = BackupDisk::Get();
    std::vector<FixturePartition> parts;
    for (FixturePartition BackupDisk::*volume : volumes)
        parts.push_back(disk.*volume);
    const std::string target = MakeTargetDisk(folder);
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    const RestoreOutcome outcome = RunRestore(engine.get(), Wide(set), parts);
    ASSERT_EQ(0u, outcome.last.Result) << std::hex << outcome.last.Result;
    for (FixturePartition BackupDisk::*volume : volumes) {
        const FixturePartition& p = disk.*volume;
        const std::string restored = folder + "/restored-" + std::to_string(p.index) + ".vol";
        const std::string original = folder + "/original-" + std::to_string(p.index) + ".vol";
        ASSERT_FALSE(ExtractPartition(target, p.start, p.sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(disk.Path(), p.start, p.sectors, original).empty());
        if (volume == &BackupDisk::ntfs)
            ExpectSameNtfs(restored, original);
        else
            ExpectSameFat(restored, original, folder);
    }
}

class AppendedVersionCheck : public ::testing::TestWithParam<AppendedCase> {
protected:
    // Version 0: the FAT16 volume at level 6, in a folder of the case's own.
    static std::string FirstVersion(const std::string& name)
    {
        const std::string folder = MakeWorkFolder("appended-version-check-" + name);
        const std::string first = folder + "/VER.RVD";
        EXPECT_EQ(0, RunBackupToolToItsEnd(AppendedRun(first, {"--level", "6"}, {&BackupDisk::fat16})));
        return first;
    }
};

TEST_P(AppendedVersionCheck, EachVersionIsCheckedByItsOwnVolumesAtOneWorkerAndAtEight)
{
    const AppendedCase& c = GetParam();
    const std::string set = FirstVersion(c.name);
    const std::string folder = set.substr(0, set.rfind('/'));
    ASSERT_EQ(0, RunBackupToolToItsEnd(AppendedRun(set, {"--level", "6", c.setMode}, c.volumes)));
    for (const char* workers : {"1", "8"}) {
        SCOPED_TRACE(std::string("RVD_CHECK_WORKERS=") + workers);
        setenv("RVD_CHECK_WORKERS", workers, 1);
        const NewestVersionCheck checked = CheckNewestVersion(Wide(set));
        EXPECT_EQ(0u, checked.result) << std::hex << checked.result;
        EXPECT_EQ(2u, checked.versions);
    }
    unsetenv("RVD_CHECK_WORKERS");
    ExpectRestoredEqual(set, folder, c.volumes);
}

INSTANTIATE_TEST_SUITE_P(
    OtherFirstVolumes, AppendedVersionCheck,
    ::testing::Values(AppendedCase{"fat32-mode1", "--append", {&BackupDisk::fat32}},
                      AppendedCase{"fat32-fat16-mode1", "--append", {&BackupDisk::fat32, &BackupDisk::fat16}},
                      AppendedCase{"ntfs-mode1", "--append", {&BackupDisk::ntfs}},
                      AppendedCase{"fat32-mode2", "--reopen", {&BackupDisk::fat32}},
                      AppendedCase{"ntfs-mode2", "--reopen", {&BackupDisk::ntfs}}),
    [](const ::testing::TestParamInfo<AppendedCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != 0; ++p)
            if (*p != '-')
                name += *p;
        return name;
    });

} // namespace
