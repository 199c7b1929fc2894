// The BCD store of a restored Vista-style system: after a restore that moves its
// partition, and after a clone onto another disk, the store's device elements that
// named the partition's old place name the new one (disk signature and byte offset),
// and nothing else in the store changed, as hivexregedit exports it. A store that
// cannot be rewritten fails the fix-up and stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CRestore.h"
#include "CommandOutput.h"
#include "FixupDisk.h"
#include "KSPlatformControl.h"
#include "KSPlatformVolumes.h"
#include "KSResult.h"
#include "RestoreFixture.h"
#include "SystemFixups.h"
#include "restore/BcdStoreCheck.h"

namespace {

// The store's bytes from the volume at start on disk, with the shared work folder as scratch.
std::string StoreOn(const std::string& disk, uint64_t start, uint64_t sectors, bool ntfs)
{
    return BcdStoreOn(disk, start, sectors, ntfs, FixupDisk::Get().Folder());
}

void ExpectStoreMoved(const std::string& sourceStore, const std::string& targetStore, uint64_t oldStart,
                      uint64_t newStart)
{
    ExpectBcdStoreMoved(sourceStore, targetStore, kFixtureSignature, oldStart, kTargetSignature, newStart,
                        FixupDisk::Get().Folder());
}

std::string SaveFile(const std::string& bytes, const std::string& name)
{
    const std::string file = FixupDisk::Get().Folder() + "/" + name;
    // Binary mode keeps the bytes unchanged.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// FixupDiskTest resets the simulated machine before and after each test.
class RestoreBcd : public FixupDiskTest {};

// Backs the fixture's system volumes at places up and restores them there (the NTFS
// system without a letter: its store is reached by its volume name), by partition
// or as a disk run.
void RestoreSystems(const std::vector<const FixupPlace*>& places, bool diskRun)
{
    FixupDisk& disk = FixupDisk::Get();
    disk.Partition(TargetTable());
    const std::string folder = MakeWorkFolder(diskRun ? "bcd-disk-run" : "bcd-restore");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    for (const FixupPlace* place : places)
        request.partitions.push_back(disk.IndexOf(place->source));
    // An ASSERT here returns from this helper only; the calling tests do nothing after it.
    ASSERT_EQ(0u, RunBackup(request).last.Result);

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    unsigned long count = 0;
    _KS_VERSION version{};
    ASSERT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    std::vector<_KS_VOLUME> volumes(places.size());
    ASSERT_EQ(0u, engine->GetImgVolumes(volumes.data(), static_cast<unsigned long>(volumes.size()), &count, &version));
    ASSERT_EQ(places.size(), count);
    // With disk mode set, the same queued volumes run as a disk run.
    if (diskRun)
        engine->SetDiskMode(1);
    for (const FixupPlace* place : places)
        for (_KS_VOLUME& volume : volumes)
            if (volume.PartitionStart == place->source.start) {
                // Letter 0 leaves the NTFS system without a drive letter; the FAT32 system gets H.
                const char letter = place->source.start == kSystemNtfs.start ? 0 : 'H';
                _KS_RESTORE_TARGET target = TargetRecord(*place, letter, true);
                ASSERT_EQ(0u, engine->AddRestore(&volume, &target, 0));
            }
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    ASSERT_EQ(0u, record.Result) << std::hex << record.Result;

    for (const FixupPlace* place : places) {
        SCOPED_TRACE(place->start);
        // The ntfs flag selects how each store is read from its volume.
        const bool ntfs = place->source.start == kSystemNtfs.start;
        ExpectStoreMoved(StoreOn(disk.Fixture(), place->source.start, place->source.sectors, ntfs),
                         StoreOn(disk.Target(), place->start, place->sectors, ntfs), place->source.start,
                         place->start);
    }
}

TEST_F(RestoreBcd, APartitionRestoreToAnotherOffsetPointsTheStoreAtTheNewPlace)
{
    RestoreSystems({&kPlaces[0], &kPlaces[1]}, false);
}

TEST_F(RestoreBcd, ADiskRunPointsTheStoreAtTheNewPlace)
{
    RestoreSystems({&kPlaces[1]}, true);
}

TEST_F(RestoreBcd, ACloneOntoAnotherDiskPointsTheStoreAtTheTargetDisksSignature)
{
    FixupDisk& disk = FixupDisk::Get();
    disk.Partition(TargetTable());
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    // The source names the FAT32 system where it lies on the fixture: start, sectors and hidden
    // all equal its own, boot-list number 2, no letter, no boot flag. DiskNumber is then moved to
    // 0, the fixture.
    _KS_RESTORE_TARGET source = TargetRecord({kSystemFat32, kSystemFat32.start, kSystemFat32.sectors,
                                              kSystemFat32.start, 2, true},
                                             0, false);
    source.DiskNumber = 0;
    _KS_RESTORE_TARGET target = TargetRecord(kPlaces[1], 'H', true);
    // The clone copies from disk 0 to kPlaces[1] on disk 1 with no backup set involved.
    ASSERT_EQ(0u, engine->AddDiskRestore(&source, &target, 0));
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    ASSERT_EQ(0u, record.Result) << std::hex << record.Result;
    ExpectStoreMoved(StoreOn(disk.Fixture(), kSystemFat32.start, kSystemFat32.sectors, false),
                     StoreOn(disk.Target(), kPlaces[1].start, kPlaces[1].sectors, false), kSystemFat32.start,
                     kPlaces[1].start);
}

TEST_F(RestoreBcd, AStoreThatCannotBeRewrittenFailsTheFixupAndStaysAsItWas)
{
    FixupDisk& disk = FixupDisk::Get();
    enum Fault { kDamagedStore, kWriteRefused };
    // Each pass resets the machine and copies the fixture onto the target afresh, so the first
    // pass leaves nothing for the second.
    for (const Fault fault : {kDamagedStore, kWriteRefused}) {
        SCOPED_TRACE(fault);
        SetUp();
        disk.CopyFixture();
        // mtools' image@@offset form reaches the FAT32 volume inside the whole target: its start
        // sector times 512 bytes.
        const std::string at = disk.Target() + "@@" + std::to_string(kSystemFat32.start * 512);
        // boot.ini names the new place already (the volume stays partition 2), so that
        // nothing is written before the store.
        if (fault == kDamagedStore) {
            std::string bytes = StoreOn(disk.Target(), kSystemFat32.start, kSystemFat32.sectors, false);
            // Overwriting the first byte spoils the hive's signature, so the store can no longer
            // be parsed.
            bytes[0] = 'X';
            const std::string damaged = SaveFile(bytes, "damaged");
            // -o replaces Boot/BCD on the target's FAT32 volume.
            ASSERT_EQ(0, std::system(("MTOOLS_SKIP_CHECK=1 mcopy -o -i '" + at + "' '" + damaged + "' ::/Boot/BCD").c_str()));
        }
        const std::string before = StoreOn(disk.Target(), kSystemFat32.start, kSystemFat32.sectors, false);
        // The byte comparison below proves nothing unless a store was read.
        ASSERT_FALSE(before.empty());
        if (fault == kWriteRefused)
            KSPlatformSetVolumeWriteError(ERROR_WRITE_PROTECT);
        CRestore engine(DefaultRestoreServices());
        _KS_VOLUME source = SourceVolume(kSystemFat32);
        FixupPlace place = kPlaces[1];
        // The place keeps the source's own start, matching the copied volume's position on disk 1.
        place.start = kSystemFat32.start;
        _KS_RESTORE_TARGET target = TargetRecord(place, 'H', true);
        _KS_RESTORE_OPERATION operation{&source, &target, 0};
        // The partition fix-up is called directly on a CRestore, with no backup or restore run.
        const unsigned long result = UpdateSystemForPartOpt(engine, operation);
        // Both faults must yield the same result kind, 0x611.
        EXPECT_EQ(0x611u, KSResultKind(result)) << std::hex << result;
        // Cleared before the next pass and the final SetUp.
        KSPlatformSetVolumeWriteError(ERROR_SUCCESS);
        // The store must be byte-for-byte what it was before the fix-up.
        EXPECT_EQ(before, StoreOn(disk.Target(), kSystemFat32.start, kSystemFat32.sectors, false));
    }
    // Leaves the machine reset after the last pass.
    SetUp();
}

} // namespace
