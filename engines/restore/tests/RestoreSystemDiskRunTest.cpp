// A restored Windows finds its disk again after the runs the console's wizards queue:
// a whole disk (every partition, then the boot record, no disk mode) and a clone of a
// disk (every partition, then the boot track, in disk mode). The restored hive's
// "MountedDevices", the BCD store, boot.ini and the master boot record are read back
// with hivexregedit, ntfscat, mtype, mattrib and the raw bytes, and must all name the
// disk the system now starts from and the places its partitions now have; no two disks
// the engines see carry one signature.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CRestore.h"
#include "CommandOutput.h"
#include "FixupDisk.h"
#include "KSResult.h"
#include "RestoreFixture.h"
#include "SystemFixups.h"
#include "restore/BcdStoreCheck.h"
#include "restore/DiskSignatureCheck.h"

namespace {

// The fixture's two system volumes on the target: the active NTFS system (partition
// 1) and the FAT32 volume it calls E: (partition 2).
struct SystemPlaces {
    uint64_t ntfs;
    uint64_t fat32;
};

// The target's table under its own signature, or under another one (a disk that was
// once a byte copy of the fixture carries the fixture's).
std::string TwoPartitionTable(const SystemPlaces& at, const std::string& signature = "0x7A7A0001")
{
    return "label: dos\nlabel-id: " + signature + "\nunit: sectors\n1 : start=" + std::to_string(at.ntfs) +
           ", size=32768, type=7, bootable\n2 : start=" + std::to_string(at.fat32) + ", size=69632, type=c\n";
}

// The fields the wizards' items carry once the command channel has converted them: no
// letter, the hidden-sector patch for a primary, the boot flag for the active one.
_KS_RESTORE_TARGET WizardPartitionItem(uint8_t disk, uint64_t first, uint64_t sectors, uint16_t fileSystem,
                                       bool active, uint64_t hidden)
{
    _KS_RESTORE_TARGET item{};
    item.DiskNumber = disk;
    item.FirstSector = first;
    item.SectorCount = sectors;
    item.FileSystem = fileSystem;
    item.PatchHiddenSectors = 1;
    item.BootFlag = active ? 1 : 0;
    item.HiddenSectors = hidden;
    return item;
}

// The NTFS system's hives (both folders) name both partitions at their new places on
// the disk with this signature; the value of a place no partition has stays.
void ExpectSystemHivesFollow(const SystemPlaces& at, uint32_t signature)
{
    for (const char* folder : {"Windows", "WINNT"}) {
        SCOPED_TRACE(folder);
        const std::string exported = MountedDevicesOf(
            TargetFile(at.ntfs, kSystemNtfs.sectors, true, std::string(folder) + "/system32/config/system"));
        const std::string lines[] = {
            "\"\\\\DosDevices\\\\C:\"=" + ExportedPlace(signature, at.ntfs),
            "\"\\\\??\\\\Volume{5c1e0a00-0000-0000-0000-000000000001}\"=" + ExportedPlace(signature, at.ntfs),
            "\"\\\\DosDevices\\\\E:\"=" + ExportedPlace(signature, at.fat32),
            "\"\\\\DosDevices\\\\D:\"=" + ExportedPlace(kFixtureSignature, 999999),
        };
        for (const std::string& line : lines)
            EXPECT_NE(std::string::npos, exported.find(line + "\n")) << line << "\n" << exported;
    }
}

// boot.ini still names the system as the loader sees it, rdisk(0) partition(1).
void ExpectBootIniOfTheFirstDisk(const SystemPlaces& at)
{
    const std::string bootIni = TargetFile(at.ntfs, kSystemNtfs.sectors, true, "boot.ini");
    const std::string path = "multi(0)disk(0)rdisk(0)partition(1)\\WINDOWS";
    EXPECT_NE(std::string::npos, bootIni.find("default=" + path + "\r\n")) << bootIni;
    EXPECT_NE(std::string::npos, bootIni.find("\r\n" + path + "=\"Restored\"")) << bootIni;
}

class RestoreSystemDiskRun : public FixupDiskTest {};

// The restore wizard's whole-disk road onto a larger disk with its own signature: the
// boot record queued last brings the image disk's signature, or a new one where the
// disk the set was backed up from is still attached and carries it (either number),
// and every fix-up before it already named the one it writes.
TEST_F(RestoreSystemDiskRun, AWholeDiskRestoreNamesTheSignatureItsBootRecordWrites)
{
    FixupDisk& disk = FixupDisk::Get();
    const std::wstring path = BackUpAndList("system-whole-disk", {kSystemNtfs, kSystemFat32}).path;
    const SystemPlaces at{4096, 40960};
    const struct {
        const char* disks;
        std::vector<std::string> named;
        uint8_t target;
        bool keepsTheImageDisksSignature;
    } cases[] = {
        {"the source disk gone", {disk.Folder() + "/gone.img", disk.Target()}, 1, true},
        {"the source disk attached as disk 0", {disk.Fixture(), disk.Target()}, 1, false},
        {"the source disk attached as disk 1", {disk.Target(), disk.Fixture()}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disks);
        disk.Partition(TwoPartitionTable(at));
        ASSERT_EQ(kTargetSignature, MbrSignature(disk.Target()));
        disk.NameDisks(c.named);
        // An engine of the test's own build: its fix-ups read the disks through the
        // device manager the set-up reads again for the tests after this one.
        BackedUpSet set = OpenBackedUpSet(RestoreEngine(new CRestore(DefaultRestoreServices())), path, 2);
        for (_KS_VOLUME& volume : set.volumes) {
            const bool ntfs = volume.PartitionStart == kSystemNtfs.start;
            _KS_RESTORE_TARGET item = WizardPartitionItem(c.target, ntfs ? at.ntfs : at.fat32, ntfs ? 32768 : 69632,
                                                          ntfs ? 4 : 3, ntfs, 0);
            ASSERT_EQ(0u, set.engine->AddRestore(&volume, &item, 0));
        }
        _KS_VOLUME none{};
        _KS_RESTORE_TARGET bootRecord{};
        bootRecord.DiskNumber = c.target;
        bootRecord.ImageDisk = 0;
        ASSERT_EQ(0u, set.engine->AddRestore(&none, &bootRecord, 0));
        const _KS_PROGRESS_INFO record = ExecuteAndWait(set.engine.get());
        ASSERT_EQ(0u, record.Result) << std::hex << record.Result;

        const uint32_t signature = MbrSignature(disk.Target());
        if (c.keepsTheImageDisksSignature) {
            EXPECT_EQ(kFixtureSignature, signature) << "the image disk's boot record";
        } else {
            EXPECT_NE(kFixtureSignature, signature) << "the source disk keeps its own";
            EXPECT_NE(0u, signature);
        }
        ExpectNoTwoDisksShareASignature();
        const std::string table = CommandOutput("sfdisk -d '" + disk.Target() + "' | sed -n 's/^[^:]*: *//p'");
        EXPECT_NE(std::string::npos, table.find("start=        4096, size=       32768, type=7, bootable\n")) << table;
        EXPECT_NE(std::string::npos, table.find("start=       40960, size=       69632, type=c\n")) << table;
        ExpectSystemHivesFollow(at, signature);
        ExpectBcdStoreMoved(BcdStoreOn(disk.Fixture(), kSystemNtfs.start, kSystemNtfs.sectors, true, disk.Folder()),
                            BcdStoreOn(disk.Target(), at.ntfs, kSystemNtfs.sectors, true, disk.Folder()),
                            kFixtureSignature, kSystemNtfs.start, signature, at.ntfs, disk.Folder());
        ExpectBootIniOfTheFirstDisk(at);
    }
}

// A partition of the fixture that a clone copies to the same place of the target.
struct ClonedVolume {
    WindowsSystemVolume volume;
    uint16_t fileSystem; // 2 FAT16, 3 FAT32, 4 NTFS
    bool active;
};

// The clone wizard's road: each partition copied by file system at its place onto a
// disk laid out by the sfdisk script, the boot track last, in disk mode. The signature
// the target carries once the run has ended (0 when it failed); no two disks share one.
uint32_t CloneOntoTheTarget(const std::string& table, const std::vector<ClonedVolume>& volumes)
{
    FixupDisk& disk = FixupDisk::Get();
    disk.Partition(table);
    RestoreEngine engine(new CRestore(DefaultRestoreServices()));
    for (const ClonedVolume& v : volumes) {
        _KS_RESTORE_TARGET from = WizardPartitionItem(0, v.volume.start, v.volume.sectors, v.fileSystem, false, 0);
        _KS_RESTORE_TARGET to =
            WizardPartitionItem(1, v.volume.start, v.volume.sectors, v.fileSystem, v.active, v.volume.start);
        EXPECT_EQ(0u, engine->AddDiskRestore(&from, &to, 0));
    }
    _KS_RESTORE_TARGET trackFrom{}, trackTo{};
    trackFrom.SectorCount = 63;
    trackTo.DiskNumber = 1;
    trackTo.SectorCount = 63;
    EXPECT_EQ(0u, engine->AddDiskRestore(&trackFrom, &trackTo, 1));
    EXPECT_EQ(0u, engine->SetDiskMode(1));
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    if (record.Result != 0) {
        ADD_FAILURE() << std::hex << record.Result;
        return 0;
    }
    ExpectNoTwoDisksShareASignature();
    return MbrSignature(disk.Target());
}

TEST_F(RestoreSystemDiskRun, ACloneMovesEveryLetterOfTheSystemToTheTargetDisk)
{
    const SystemPlaces at{kSystemNtfs.start, kSystemFat32.start};
    EXPECT_EQ(kTargetSignature, CloneOntoTheTarget(TwoPartitionTable(at), {{kSystemNtfs, 4, true}, {kSystemFat32, 3, false}}))
        << "a clone keeps the target's signature";
    ExpectSystemHivesFollow(at, kTargetSignature);
    ExpectBootIniOfTheFirstDisk(at);
}

// A target that still carries the source's signature (it was once a byte copy of it)
// gets a new one, which the boot track, the hives and the store all name.
TEST_F(RestoreSystemDiskRun, ACloneOntoADiskCarryingTheSourcesSignatureGivesTheTargetANewOne)
{
    const FixupDisk& disk = FixupDisk::Get();
    const SystemPlaces at{kSystemNtfs.start, kSystemFat32.start};
    const uint32_t signature = CloneOntoTheTarget(TwoPartitionTable(at, "0x57494E44"),
                                                  {{kSystemNtfs, 4, true}, {kSystemFat32, 3, false}});
    EXPECT_NE(kFixtureSignature, signature);
    EXPECT_NE(0u, signature);
    EXPECT_EQ(kFixtureSignature, MbrSignature(disk.Fixture())) << "the source keeps its own";
    ExpectSystemHivesFollow(at, signature);
    ExpectBcdStoreMoved(BcdStoreOn(disk.Fixture(), kSystemNtfs.start, kSystemNtfs.sectors, true, disk.Folder()),
                        BcdStoreOn(disk.Target(), kSystemNtfs.start, kSystemNtfs.sectors, true, disk.Folder()),
                        kFixtureSignature, kSystemNtfs.start, signature, kSystemNtfs.start, disk.Folder());
    ExpectBootIniOfTheFirstDisk(at);
}

// A system laid out as Windows 7 lays it out: the store on a small active partition
// starts the system on another one. Cloned, the store's boot manager names the small
// partition on the target disk and its loader the system's partition there.
TEST_F(RestoreSystemDiskRun, ACloneOfASystemStartedFromASmallBootPartitionPointsItsStoreAtTheTargetDisk)
{
    EXPECT_EQ(kTargetSignature,
              CloneOntoTheTarget("label: dos\nlabel-id: 0x7A7A0001\nunit: sectors\n1 : start=2048, size=32768, type=7\n"
                                 "3 : start=104448, size=8192, type=6, bootable\n",
                                 {{kSystemNtfs, 4, false}, {kBootFat16, 2, true}}))
        << "a clone keeps the target's signature";
    const FixupDisk& disk = FixupDisk::Get();
    const std::string store = BcdStoreOn(disk.Target(), kBootFat16.start, kBootFat16.sectors, false, disk.Folder());
    ASSERT_FALSE(store.empty());
    EXPECT_EQ(BcdDeviceBytes(kTargetSignature, kBootFat16.start),
              BcdElementBytes(store, disk.Folder(), kBcdManager, "11000001"));
    for (const char* element : {"11000001", "21000001"})
        EXPECT_EQ(BcdDeviceBytes(kTargetSignature, kSystemNtfs.start),
                  BcdElementBytes(store, disk.Folder(), kBcdLoader, element))
            << element;
    EXPECT_EQ(BcdDeviceBytes(kBcdForeignSignature, kBootFat16.start),
              BcdElementBytes(store, disk.Folder(), kBcdForeignLoader, "21000001"));
}

// A boot.ini that is rewritten keeps what its file system keeps of it: on FAT32 its
// attributes (hidden, system, read-only, archive) and modification time, as mattrib
// and mdir list them; on NTFS its standard information (times and attributes), as
// ntfsinfo dumps it. Each system volume is put alone on the target where its
// partition number is another, so that boot.ini is rewritten.
TEST_F(RestoreSystemDiskRun, ARewrittenBootIniKeepsItsAttributesAndTimes)
{
    FixupDisk& disk = FixupDisk::Get();
    struct Case {
        WindowsSystemVolume volume;
        bool ntfs;
        const char* table;
        const char* rewritten;
    } const cases[] = {
        {kSystemFat32, false, "1 : start=34816, size=69632, type=c\n", "rdisk(0)partition(1)"},
        {kSystemNtfs, true, "1 : start=34816, size=69632, type=c\n2 : start=2048, size=32768, type=7\n",
         "rdisk(0)partition(2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ntfs ? "NTFS" : "FAT32");
        SetUp();
        disk.Partition(std::string("label: dos\nlabel-id: 0x7A7A0001\nunit: sectors\n") + c.table);
        const std::string start = std::to_string(c.volume.start);
        ASSERT_EQ(0, std::system(("dd if='" + disk.Fixture() + "' of='" + disk.Target() + "' bs=512 skip=" + start +
                                  " seek=" + start + " count=" + std::to_string(c.volume.sectors) +
                                  " conv=notrunc status=none")
                                     .c_str()));
        const std::string part = disk.Folder() + "/boot-ini-volume";
        // What the file system keeps of the file, as its own tools show it.
        const auto kept = [&] {
            std::system(("dd if='" + disk.Target() + "' of='" + part + "' bs=512 skip=" + start + " count=" +
                         std::to_string(c.volume.sectors) + " status=none")
                            .c_str());
            if (c.ntfs)
                return CommandOutput("ntfsinfo -F /boot.ini '" + part +
                                     "' 2>&1 | sed -n '/STANDARD_INFORMATION/,/File attributes/p' | grep -E 'Time|attributes'");
            return CommandOutput("MTOOLS_SKIP_CHECK=1 mattrib -i '" + part + "' ::/boot.ini; MTOOLS_SKIP_CHECK=1 mdir -i '" +
                                 part + "' -a ::/boot.ini | grep -i boot");
        };
        if (!c.ntfs) {
            ASSERT_EQ(0, std::system(("MTOOLS_SKIP_CHECK=1 mattrib -i '" + disk.Target() + "@@" +
                                      std::to_string(c.volume.start * 512) + "' +s +h +r ::/boot.ini")
                                         .c_str()));
        }
        const std::string before = kept();
        ASSERT_NE(std::string::npos, before.find(c.ntfs ? "File Altered Time" : "  A  SHR     ::/boot.ini\n")) << before;

        CRestore engine(DefaultRestoreServices());
        _KS_VOLUME source = SourceVolume(c.volume);
        const FixupPlace place{c.volume, c.volume.start, c.volume.sectors, c.volume.start, 1, true};
        _KS_RESTORE_TARGET target = TargetRecord(place, 'H', true);
        _KS_RESTORE_OPERATION operation{&source, &target, 0};
        EXPECT_EQ(0u, UpdateSystemForPartOpt(engine, operation));

        const std::string bootIni = TargetFile(c.volume.start, c.volume.sectors, c.ntfs, "boot.ini");
        EXPECT_NE(std::string::npos,
                  bootIni.find(std::string("default=multi(0)disk(0)") + c.rewritten + "\\WINDOWS\r\n"))
            << bootIni;
        EXPECT_EQ(before, kept());
    }
    SetUp();
}

} // namespace
