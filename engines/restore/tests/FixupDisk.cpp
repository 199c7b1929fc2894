/*
 * Builds the fix-up tests' two disk images once and provides helpers that drive the backup and
 * restore engines over them. Get records each fixture partition's start sector against its
 * enumeration index, and IndexOf reads that list back for backup requests. Partition and
 * CopyFixture rewrite the target in place, and NameDisks sets which images the engines see.
 * BackUpAndList backs volumes up and hands the set to OpenBackedUpSet, which asks for versions,
 * then image info, then volumes.
 */
#include "FixupDisk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <utility>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "FixupDisks.h"
#include "ICensa.h"
#include "KSPlatformControl.h"
#include "KSPlatformVolumes.h"
#include "ListedPartitions.h"
#include "KSResult.h"

// Fields: source, target start, sectors, hidden, boot-list number, primary. Hidden equals the
// start for the primaries. For the logical NTFS at 122880 it is 2048, its distance from the
// extended partition at 120832.
const FixupPlace kPlaces[4] = {
    {kSystemNtfs, 4096, 32768, 4096, 1, true},
    {kSystemFat32, 40960, 69632, 40960, 2, true},
    {kBootFat16, 110592, 8192, 110592, 3, true},
    {kLogicalNtfs, 122880, 32768, 2048, 4, false},
};

std::string TargetTable()
{
    // Partition 4 is extended (type 5), spanning 120832 to 169983, and holds logical partition 5
    // at 122880; the starts and sizes agree with kPlaces.
    return "label: dos\nlabel-id: 0x7A7A0001\nunit: sectors\n"
           "1 : start=4096, size=32768, type=7\n2 : start=40960, size=69632, type=c\n"
           "3 : start=110592, size=8192, type=6\n4 : start=120832, size=49152, type=5\n"
           "5 : start=122880, size=32768, type=7\n";
}

FixupDisk& FixupDisk::Get()
{
    // A function-local static, so the images are built on the first call only and every later test
    // shares them.
    static FixupDisk disk = [] {
        FixupDisk d;
        d.fixture_ = MakeWindowsSystemDisk();
        d.folder_ = MakeWorkFolder("fixups");
        d.target_ = d.folder_ + "/target.img";
        d.Partition(TargetTable());
        d.NameDisks({d.fixture_, d.target_});
        // ListedPartitions(0) enumerates disk 0, the fixture, so it runs after NameDisks;
        // free-space entries are skipped.
        for (const ListedPartition& listed : ListedPartitions(0))
            if (!listed.IsFreeSpace())
                d.indexes_.push_back({uint64_t{listed.info.StartSector}, listed.index});
        return d;
    }();
    return disk;
}

void FixupDisk::Partition(const std::string& sfdiskScript) const
{
    std::ofstream(folder_ + "/table") << sfdiskScript;
    // rm then truncate leaves a 96M file of zeros, so nothing of an earlier layout survives
    // outside the new table.
    EXPECT_EQ(0, std::system(("rm -f '" + target_ + "' && truncate -s 96M '" + target_ + "' && sfdisk --quiet '" +
                              target_ + "' <'" + folder_ + "/table' >/dev/null 2>&1")
                                 .c_str()));
}

void FixupDisk::CopyFixture() const
{
    // Only the disk identifier changes after the copy, so every volume keeps the fixture's offsets
    // and contents.
    EXPECT_EQ(0, std::system(("cp --sparse=always '" + fixture_ + "' '" + target_ + "' && truncate -s 96M '" +
                              target_ + "' && sfdisk --disk-id '" + target_ + "' 0x7A7A0001 >/dev/null 2>&1")
                                 .c_str()));
}

void FixupDisk::NameDisks(const std::vector<std::string>& disks) const
{
    std::string list;
    for (const std::string& disk : disks)
        list += (list.empty() ? "" : ":") + disk;
    setenv(CDiskMap::kImagesVariable, list.c_str(), 1);
}

uint32_t FixupDisk::IndexOf(const WindowsSystemVolume& volume) const
{
    // Matches by start sector only; with no match it adds a failure and returns 0 so the test goes
    // on.
    for (const auto& entry : indexes_)
        if (entry.first == volume.start)
            return entry.second;
    ADD_FAILURE() << "no partition at " << volume.start;
    return 0;
}

_KS_RESTORE_TARGET TargetRecord(const FixupPlace& place, char letter, bool boot)
{
    _KS_RESTORE_TARGET target{};
    target.DiskNumber = 1;
    target.FirstSector = place.start;
    target.SectorCount = place.sectors;
    const bool ntfs = place.source.start == kSystemNtfs.start || place.source.start == kLogicalNtfs.start;
    // 4 for either NTFS source, 3 for the FAT32 system, 2 otherwise, which in kPlaces is the FAT16
    // boot volume.
    target.FileSystem = ntfs ? 4 : place.source.start == kSystemFat32.start ? 3 : 2;
    target.DriveLetter = static_cast<uint8_t>(letter);
    target.BootFlag = boot ? 1 : 0;
    target.HiddenSectors = place.hidden;
    return target;
}

_KS_VOLUME SourceVolume(const WindowsSystemVolume& volume)
{
    _KS_VOLUME v{};
    v.Magic = KS_VOLUME_MAGIC;
    v.DiskSignature = kFixtureSignature;
    v.PartitionStart = volume.start;
    // The partition number sits in the high 16 bits: partition 2 gives 0x20000.
    v.ArcNumbers = volume.partition << 16;
    return v;
}

std::string TargetFile(uint64_t start, uint64_t sectors, bool ntfs, const std::string& path)
{
    const FixupDisk& disk = FixupDisk::Get();
    const std::string part = disk.Folder() + "/part-" + std::to_string(start);
    // Copies the partition's 512-byte sectors into a file of their own, so the tools read it as a
    // whole volume.
    EXPECT_EQ(0, std::system(("dd if='" + disk.Target() + "' of='" + part + "' bs=512 skip=" + std::to_string(start) +
                              " count=" + std::to_string(sectors) + " status=none")
                                 .c_str()));
    if (ntfs)
        return CommandOutput("ntfscat '" + part + "' '" + path + "' 2>/dev/null");
    return CommandOutput("MTOOLS_SKIP_CHECK=1 mtype -i '" + part + "' '::/" + path + "' 2>/dev/null");
}

std::string MountedDevicesOf(const std::string& hiveBytes)
{
    return ExportedMountedDevices(hiveBytes, FixupDisk::Get().Folder());
}

BackedUpSet BackUpAndList(const std::string& name, const std::vector<WindowsSystemVolume>& sources)
{
    FixupDisk& disk = FixupDisk::Get();
    disk.Partition(TargetTable());
    const std::string folder = MakeWorkFolder(name);
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    for (const WindowsSystemVolume& source : sources)
        request.partitions.push_back(disk.IndexOf(source));
    EXPECT_EQ(0u, RunBackup(request).last.Result);
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    // The folder is fresh, so its first file is the one this backup wrote.
    return OpenBackedUpSet(RestoreEngine(static_cast<IKSRestore*>(object)), Wide(folder + "/" + FilesIn(folder).front()),
                           sources.size());
}

BackedUpSet OpenBackedUpSet(RestoreEngine engine, std::wstring path, size_t volumes)
{
    BackedUpSet set;
    set.engine = std::move(engine);
    unsigned long count = 0;
    _KS_VERSION version{};
    EXPECT_EQ(0u, set.engine->GetImageVersions(&version, 1, &count, &path[0]));
    EXPECT_EQ(0u, set.engine->SetImgInfo(&version, &path[0]));
    set.volumes.resize(volumes);
    EXPECT_EQ(0u, set.engine->GetImgVolumes(set.volumes.data(), static_cast<unsigned long>(set.volumes.size()),
                                            &count, &version));
    // The engine must list exactly as many volumes as were backed up.
    EXPECT_EQ(volumes, count);
    set.path = path;
    return set;
}

void FixupDiskTest::SetUp()
{
    FixupDisk& disk = FixupDisk::Get();
    disk.NameDisks({disk.Fixture(), disk.Target()});
    // The device manager's disks, which the disk enumeration shares, as they are named
    // now: a test that named others had them read under those.
    VessmarFixupDisks().Open(true);
    // TearDown calls SetUp too, so these clears also run after each test.
    KSPlatformClearRegistry();
    KSPlatformClearVolumeMounts();
    KSPlatformClearDrives();
    KSPlatformSetWindowsDirectory(std::string());
    KSPlatformSetPrivilegeError(ERROR_SUCCESS);
    KSPlatformSetVolumeWriteError(ERROR_SUCCESS);
}
