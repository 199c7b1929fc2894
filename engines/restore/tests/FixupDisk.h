// The fix-up tests' disks: the fixture of restored-system volumes as disk 0, backed up
// by the backup engine, and a target disk 1 with another signature whose partitions
// lie at other offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KSRestoreRecords.h"
#include "KSVolume.h"
#include "RestoreFixture.h"
#include "restore/MountedDevicesCheck.h"
#include "restore/WindowsSystemDisk.h"

constexpr uint32_t kTargetSignature = 0x7A7A0001;

// Where each fixture volume goes on the target.
struct FixupPlace {
    WindowsSystemVolume source;
    uint64_t start;
    uint64_t sectors;
    uint64_t hidden;
    unsigned partition; // boot-list number on the target
    bool primary;
};
extern const FixupPlace kPlaces[4];

class FixupDisk {
public:
    // Makes the fixture (once), names it and the target in the disk map, and finds
    // the volumes' indexes in the disk enumeration.
    static FixupDisk& Get();
    const std::string& Fixture() const { return fixture_; }
    const std::string& Target() const { return target_; }
    const std::string& Folder() const { return folder_; }
    // The target laid out afresh with the given sfdisk script (zeros elsewhere).
    void Partition(const std::string& sfdiskScript) const;
    // The target as a copy of the fixture under the target's signature.
    void CopyFixture() const;
    // The disks the engines see, by number: the fixture as disk 0 and the target as
    // disk 1 until a test names others (a file that is not there is a disk that is not).
    void NameDisks(const std::vector<std::string>& disks) const;
    uint32_t IndexOf(const WindowsSystemVolume& volume) const;

private:
    std::string fixture_, target_, folder_;
    std::vector<std::pair<uint64_t, uint32_t>> indexes_;
};

// The sfdisk script of the target for the partition restores.
std::string TargetTable();

// A target record for a place on disk 1.
_KS_RESTORE_TARGET TargetRecord(const FixupPlace& place, char letter, bool boot);
// An image volume record as the backup engine makes it for a fixture volume.
_KS_VOLUME SourceVolume(const WindowsSystemVolume& volume);
// A file of a volume of the target (ntfscat or mtype over an extracted copy).
std::string TargetFile(uint64_t start, uint64_t sectors, bool ntfs, const std::string& path);
// "MountedDevices" of a hive's bytes, as hivexregedit exports it.
std::string MountedDevicesOf(const std::string& hiveBytes);

// Backs the fixture's volumes up into a fresh folder (the target laid out with
// TargetTable()), opens a restore engine on the set and lists its volumes, as the
// command channel does before it queues them.
struct BackedUpSet {
    RestoreEngine engine;
    std::vector<_KS_VOLUME> volumes;
    std::wstring path; // of the set's first file
};
BackedUpSet BackUpAndList(const std::string& name, const std::vector<WindowsSystemVolume>& sources);
// The same for a set backed up before, on the engine given: a fresh one for each run,
// since ExecuteAndWait knows a run has ended by the state an engine that ran before
// already shows.
BackedUpSet OpenBackedUpSet(RestoreEngine engine, std::wstring path, size_t volumes);

// The fix-up tests' base: the disks made, and the simulated machine's registry,
// mounts, drives, Windows folder and failures cleared before and after each test.
class FixupDiskTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { SetUp(); }
};
