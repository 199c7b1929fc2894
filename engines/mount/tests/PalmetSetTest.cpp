// Mounts of sets the backup engine makes from the backup fixture disk, over the
// recording bus: the record names the file that holds the volume, the password
// reaches the container, and a mount that fails unplugs its disk again.
#include "BackupDisk.h"
#include "BackupRunner.h"
#include "BusDouble.h"
#include "MountTestSets.h"
#include "Palmet.h"
#include "PluginRecord.h"

#include "KSImageFormat.h"
#include "KSPlatformControl.h"
#include "KSResult.h"
#include "LittleEndian.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads little-endian UTF-16 units from ZEDISK_RECORD_PATH until a zero unit or until fewer than
// two bytes remain. Each unit becomes one wchar_t, so only paths whose characters fit one unit
// compare equal.
std::wstring RecordPath(const std::vector<uint8_t>& record)
{
    std::wstring path;
    for (size_t at = ZEDISK_RECORD_PATH; at + 1 < record.size(); at += 2) {
        const uint16_t unit = LoadLE16(record.data() + at);
        if (unit == 0)
            break;
        path += static_cast<wchar_t>(unit);
    }
    return path;
}

std::array<uint8_t, ZEDISK_PLUGIN_RECORD_SIZE> AsArray(const std::vector<uint8_t>& bytes)
{
    std::array<uint8_t, ZEDISK_PLUGIN_RECORD_SIZE> record{};
    // The record passed to onPlugin must be at least ZEDISK_PLUGIN_RECORD_SIZE bytes.
    std::memcpy(record.data(), bytes.data(), record.size());
    return record;
}

class PalmetSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BackupDisk::Get();
        KSPlatformReset();
        void* object = nullptr;
        // A failure here stops SetUp before mount is set.
        ASSERT_EQ(KSCreateObjectMount(0x10000, KS_MOUNT_KIND, &object), 0u);
        mount = static_cast<IKSMount*>(object);
    }
    void TearDown() override
    {
        // Releasing before the reset lets the mount object clean up while the platform fakes still
        // hold their state.
        mount->Release();
        KSPlatformReset();
    }
    // The mount on the fake clock, checking that the set was closed again.
    unsigned long Mount(const std::wstring& image, _KS_VOLUME volume, unsigned letter, const wchar_t* password)
    {
        KSFakeClock clock;
        KSPlatformSetClock(&clock);
        const unsigned handles = KSPlatformOpenHandles();
        // MountImage takes writable pointers, so image and password are copied into local strings.
        // A null password stays null rather than becoming an empty string.
        std::wstring path = image;
        std::wstring secret = password != nullptr ? password : L"";
        const unsigned long rc =
            mount->MountImage(&path[0], &volume, letter, password != nullptr ? &secret[0] : nullptr);
        // The handle count must match whether the mount succeeded or failed.
        EXPECT_EQ(KSPlatformOpenHandles(), handles);
        KSPlatformSetClock(nullptr);
        return rc;
    }

    IKSMount* mount = nullptr;
};

TEST_F(PalmetSetTest, PlainSetArrivesWithTheWantedLetter)
{
    const MadeMountSet set = BackUpForMount("mount-plain", {BackupDisk::Get().fat16.index}, L"");
    ASSERT_EQ(set.volumes.size(), 1u);
    auto bus = InstallBusDouble();
    bus->onPlugin = [](const std::vector<uint8_t>& record) { InstallChildVolume('G', AsArray(record)); };
    ASSERT_EQ(Mount(set.files.back(), set.volumes[0], 6, nullptr), 0u);
    // Byte 24 holds the letter number 6, the G: the hook installs. Bytes 4-7 hold the disk id
    // derived from volume and letter, and bytes 56-63 hold the disk's sector count.
    ASSERT_EQ(bus->Count(IOCTL_ZEDISK_PLUGIN), 1u);
    const std::vector<uint8_t>& record = bus->requests[0].input;
    EXPECT_EQ(RecordPath(record), set.files.back());
    EXPECT_EQ(LoadLE32(record.data() + 4), MountDiskId(set.volumes[0], 6));
    EXPECT_EQ(record[24], 6);
    EXPECT_EQ(LoadLE64(record.data() + 56), MountDiskSectors(set.volumes[0].TotalSectors));
    EXPECT_EQ(bus->Count(IOCTL_ZEDISK_UNPLUG), 0u);
}

// A version appended to the set and then cut short as a killed backup leaves its
// file (a head, no tail): a mount through that file is a mount of the set's last
// finished file.
TEST_F(PalmetSetTest, AFileABackupNeverFinishedIsPassedOverForTheSetsLastFinishedFile)
{
    const MadeMountSet set = BackUpForMount("mount-unfinished", {BackupDisk::Get().fat16.index}, L"");
    ASSERT_EQ(set.files.size(), 1u);
    BackupRequest request;
    request.imagePath = set.files.back();
    request.partitions = {BackupDisk::Get().fat16.index};
    // setMode 1 adds a version to the existing set, creating set1.RVD beside set.RVD as the
    // listing check below requires.
    request.setMode = 1;
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::string first(set.files.back().begin(), set.files.back().end());
    const std::string folder = first.substr(0, first.rfind('/'));
    const std::string unfinished = folder + "/set1.RVD";
    ASSERT_EQ((std::vector<std::string>{"set.RVD", "set1.RVD"}), FilesIn(folder));
    // Cuts KS_IMG_TAIL_SIZE bytes off set1.RVD with the truncate tool, leaving a head without a
    // tail.
    ASSERT_EQ(0, std::system(("truncate -s -" + std::to_string(KS_IMG_TAIL_SIZE) + " '" + unfinished + "'").c_str()));

    auto bus = InstallBusDouble();
    bus->onPlugin = [](const std::vector<uint8_t>& record) { InstallChildVolume('G', AsArray(record)); };
    ASSERT_EQ(Mount(Wide(unfinished), set.volumes[0], 6, nullptr), 0u);
    ASSERT_EQ(bus->Count(IOCTL_ZEDISK_PLUGIN), 1u);
    // The record names set.RVD although the mount was given set1.RVD.
    EXPECT_EQ(RecordPath(bus->requests[0].input), set.files.back());
}

TEST_F(PalmetSetTest, ASplitSetNamesTheFileHoldingTheVolume)
{
    const uint32_t fat32 = BackupDisk::Get().fat32.index;
    const MadeMountSet set = BackUpForMount("mount-split", {fat32, fat32, fat32}, L"", 50);
    ASSERT_EQ(set.volumes.size(), 3u);
    ASSERT_GE(set.images.size(), 3u);
    const _KS_VOLUME& later = set.volumes[1];
    std::wstring holder;
    // The holder is the image whose range [Base, Base + DataLength) contains the volume's run
    // index offset. Checking RunIndexOffset >= Base first keeps the subtraction from wrapping.
    for (const _KS_IMG& image : set.images)
        if (later.RunIndexOffset >= image.Base && later.RunIndexOffset - image.Base < image.DataLength)
            holder = image.Path;
    ASSERT_FALSE(holder.empty());
    // Neither the file the mount is given (the set's last) nor the first.
    ASSERT_NE(holder, set.files.back());
    ASSERT_NE(holder, set.files.front());

    auto bus = InstallBusDouble();
    bus->onPlugin = [](const std::vector<uint8_t>& record) { InstallChildVolume('H', AsArray(record)); };
    // Letter 7 is the H: the hook installs.
    ASSERT_EQ(Mount(set.files.back(), later, 7, nullptr), 0u);
    ASSERT_EQ(bus->Count(IOCTL_ZEDISK_PLUGIN), 1u);
    EXPECT_EQ(RecordPath(bus->requests[0].input), holder);
}

TEST_F(PalmetSetTest, EncryptedSetNeedsItsPassword)
{
    const MadeMountSet set = BackUpForMount("mount-secret", {BackupDisk::Get().fat16.index}, L"s3cret");
    ASSERT_EQ(set.volumes.size(), 1u);
    auto bus = InstallBusDouble();
    bus->onPlugin = [](const std::vector<uint8_t>& record) { InstallChildVolume('G', AsArray(record)); };

    // A wrong password fails with the container's wrong-password result before any bus request is
    // made.
    const unsigned long wrong = Mount(set.files.back(), set.volumes[0], 6, L"guess");
    EXPECT_EQ(KSResultKind(wrong), static_cast<unsigned long>(KS_KIND_WRONG_PASSWORD));
    EXPECT_EQ(KSResultModule(wrong), static_cast<unsigned long>(KS_MODULE_CONTAINER));
    EXPECT_TRUE(bus->requests.empty());

    ASSERT_EQ(Mount(set.files.back(), set.volumes[0], 6, L"s3cret"), 0u);
    ASSERT_EQ(bus->Count(IOCTL_ZEDISK_PLUGIN), 1u);
    const std::vector<uint8_t>& record = bus->requests[0].input;
    const char16_t expected[] = u"s3cret";
    // Seven UTF-16 units from byte 264 cover the six characters and the terminating zero.
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(LoadLE16(record.data() + 264 + 2 * i), expected[i]) << i;
}

TEST_F(PalmetSetTest, AVolumeArrivingWithAnotherLetterIsMoved)
{
    const BackupDisk& disk = BackupDisk::Get();
    const MadeMountSet set = BackUpForMount("mount-move", {disk.fat16.index}, L"");
    ASSERT_EQ(set.volumes.size(), 1u);
    auto bus = InstallBusDouble();
    // The system gives the new volume E:, a volume of the disk map's disk.
    bus->onPlugin = [&disk](const std::vector<uint8_t>& record) {
        InstallChildVolume('E', AsArray(record));
        KSDriveEntry drive;
        drive.letter = 'E';
        drive.hasVolume = true;
        drive.volume.disk = 0;
        drive.volume.firstSector = disk.fat16.start;
        drive.volume.sectors = disk.fat16.sectors;
        KSPlatformAddDrive(drive);
    };
    ASSERT_EQ(Mount(set.files.back(), set.volumes[0], 6, nullptr), 0u);
    KSDriveEntry drive;
    EXPECT_FALSE(KSPlatformFindDrive('E', drive));
    ASSERT_TRUE(KSPlatformFindDrive('G', drive));
    EXPECT_TRUE(drive.hasVolume);
    EXPECT_EQ(drive.volume.firstSector, disk.fat16.start);
}

TEST_F(PalmetSetTest, FailedMountsAndTheUnplugAfterThem)
{
    const MadeMountSet set = BackUpForMount("mount-fail", {BackupDisk::Get().fat16.index}, L"");
    ASSERT_EQ(set.volumes.size(), 1u);

    // No bus device.
    EXPECT_EQ(KSResultKind(Mount(set.files.back(), set.volumes[0], 6, nullptr)), 0x104u);

    // The plug-in refused: nothing to unplug.
    auto bus = InstallBusDouble();
    bus->refusePlugin = true;
    // A refused plug-in returns kind 0x050 and sends no unplug.
    EXPECT_EQ(KSResultKind(Mount(set.files.back(), set.volumes[0], 6, nullptr)), 0x050u);
    EXPECT_EQ(bus->Count(IOCTL_ZEDISK_UNPLUG), 0u);

    // The volume never comes: the disk is unplugged by the wanted letter.
    bus->refusePlugin = false;
    EXPECT_EQ(KSResultKind(Mount(set.files.back(), set.volumes[0], 6, nullptr)), 0x015u);
    ASSERT_EQ(bus->Count(IOCTL_ZEDISK_UNPLUG), 1u);
    // Bytes 4-7 of the unplug hold the letter mask, 1 << 6 for letter 6.
    EXPECT_EQ(LoadLE32(bus->requests.back().input.data() + 4), 1u << 6);

    // An unplug that keeps failing is tried ten times.
    bus->refuseTarget = true;
    EXPECT_EQ(KSResultKind(Mount(set.files.back(), set.volumes[0], 6, nullptr)), 0x015u);
    // 11 is the earlier mount's one unplug plus ten tries in this mount.
    EXPECT_EQ(bus->Count(IOCTL_ZEDISK_UNPLUG), 11u);
}

} // namespace
