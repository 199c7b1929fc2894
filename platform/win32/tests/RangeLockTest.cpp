// LockFileEx and UnlockFileEx on the disk map's disks and the drive table's volumes:
// locks belong to a handle, meet on the bytes of the disk-image file whatever name
// opened it, hold against another process and vanish with the process that held them.
#include "PlatformTestHelpers.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Lock ranges are given in sectors of this size, and the image made in SetUp holds 64 of them,
// which is 32768 bytes.
constexpr DWORD kLockSector = 512;

// Each test gets a fresh zero-filled image in a temporary folder. RVD_DISK_IMAGES names that
// image, and the tests open it as \\.\PhysicalDrive0.
class RangeLockTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        image_ = folder_.Path("disk0.img");
        std::ofstream(image_, std::ios::binary) << std::string(64 * kLockSector, '\0');
        setenv("RVD_DISK_IMAGES", image_.c_str(), 1);
    }
    void TearDown() override
    {
        // The variable is removed before the base class tears down, so it does not point at an
        // image whose folder goes with this fixture.
        unsetenv("RVD_DISK_IMAGES");
        PlatformTest::TearDown();
    }
    static HANDLE Open(const char* name, DWORD access = GENERIC_READ | GENERIC_WRITE)
    {
        // Both shares are passed so that a second handle on the same disk can be opened while the
        // first is open, as the conflict tests need.
        return CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // LOCKFILE_FAIL_IMMEDIATELY over sectors [first, first + count).
    static BOOL Lock(HANDLE handle, bool exclusive, DWORD first, DWORD count)
    {
        // Only the low offset word is set, so first * 512 must fit in 32 bits. For example, first
        // 8 and count 8 give Offset 4096 and a length of 4096 bytes.
        OVERLAPPED at = {};
        at.Offset = first * kLockSector;
        return LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0,
                          count * kLockSector, 0, &at);
    }

    TempFolder folder_;
    std::string image_;
};

TEST_F(RangeLockTest, HandlesOfOneProcessConflictAsWindowsHandlesDo)
{
    HANDLE a = Open("\\\\.\\PhysicalDrive0");
    HANDLE b = Open("\\\\.\\PhysicalDrive0");
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    // Handle a always locks sectors 8..15. Handle b then tries 8 sectors from secondStart: 12
    // covers 12..19 and overlaps; 16 covers 16..23 and only touches; 0 covers 0..7 and ends just
    // before.
    const struct {
        const char* what;
        bool firstExclusive, secondExclusive;
        DWORD secondStart;
        BOOL secondTaken;
    } cases[] = {
        {"write over write", true, true, 12, FALSE},
        {"read over write", true, false, 15, FALSE},
        {"write over read", false, true, 8, FALSE},
        {"read beside read", false, false, 10, TRUE},
        {"write beside write, no overlap", true, true, 16, TRUE},
        {"write just before", true, true, 0, TRUE},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Lock(a, c.firstExclusive, 8, 8)) << c.what;
        // Clearing the error first means the ERROR_LOCK_VIOLATION checked below can only come from
        // b's failed call.
        SetLastError(0);
        EXPECT_EQ(Lock(b, c.secondExclusive, c.secondStart, 8), c.secondTaken) << c.what;
        if (!c.secondTaken) {
            EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION) << c.what;
        }
        // Each unlock names the same offset and length as its lock. Handle b unlocks only when its
        // lock was taken, so every case starts with no locks held.
        OVERLAPPED at = {};
        at.Offset = 8 * kLockSector;
        EXPECT_TRUE(UnlockFileEx(a, 0, 8 * kLockSector, 0, &at)) << c.what;
        at.Offset = c.secondStart * kLockSector;
        if (c.secondTaken) {
            EXPECT_TRUE(UnlockFileEx(b, 0, 8 * kLockSector, 0, &at)) << c.what;
        }
    }
    // Closing a handle drops its locks.
    ASSERT_TRUE(Lock(a, true, 0, 64));
    // With a holding all 64 sectors exclusively, even a shared one-sector lock by b fails. Once a
    // is closed, an exclusive lock on the same sector succeeds.
    EXPECT_FALSE(Lock(b, false, 40, 1));
    EXPECT_TRUE(CloseHandle(a));
    EXPECT_TRUE(Lock(b, true, 40, 1));
    EXPECT_TRUE(CloseHandle(b));
}

TEST_F(RangeLockTest, AVolumeAndItsDiskMeetOnTheSameBytes)
{
    KSDriveEntry drive;
    drive.letter = 'V';
    drive.hasVolume = true;
    // The volume covers disk sectors 32 to 47, so volume sector n is disk sector 32 + n.
    drive.volume = {0, 32, 16, false};
    ASSERT_TRUE(KSPlatformAddDrive(drive));
    HANDLE volume = Open("\\\\.\\V:");
    HANDLE disk = Open("\\\\.\\PhysicalDrive0");
    ASSERT_NE(volume, INVALID_HANDLE_VALUE);
    ASSERT_NE(disk, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Lock(volume, true, 0, 16));  // disk sectors 32..47
    EXPECT_TRUE(Lock(disk, true, 16, 16));   // 16..31: before the volume
    EXPECT_FALSE(Lock(disk, false, 47, 1));  // the volume's last sector
    // Sectors 10 + 7 reach volume sector 16, one past its 16 sectors. That range is refused as an
    // invalid parameter, not as a conflict.
    EXPECT_FALSE(Lock(volume, true, 10, 7)); // past the volume's end
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(CloseHandle(volume));
    EXPECT_TRUE(CloseHandle(disk));
}

TEST_F(RangeLockTest, AWriteLockNeedsAHandleThatWrites)
{
    HANDLE reader = Open("\\\\.\\PhysicalDrive0", GENERIC_READ);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A read-only handle may take a shared lock, but an exclusive one fails with access denied,
    // not with a lock violation.
    EXPECT_TRUE(Lock(reader, false, 0, 8));
    EXPECT_FALSE(Lock(reader, true, 8, 8));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(reader));
}

// Another program's open-file-description lock on the image file holds the disk's
// handles off, and goes when that program is killed.
TEST_F(RangeLockTest, AnotherProcessHoldsUntilItDies)
{
    // The child writes one byte on this pipe after trying its lock, so the parent tests only once
    // the lock is known to be held.
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const int fd = open(image_.c_str(), O_RDWR);
        struct flock range = {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 20 * kLockSector;
        range.l_len = 4 * kLockSector;
        // The child locks sectors 20..23 (bytes 10240..12287) on its own open of the image file,
        // not through the platform's handles.
        const char answer = fd >= 0 && fcntl(fd, F_OFD_SETLK, &range) == 0 ? 'y' : 'n';
        if (write(ready[1], &answer, 1) != 1)
            _exit(1);
        // pause keeps the child, and with it its open description and lock, alive until SIGKILL.
        pause();
        _exit(0);
    }
    // Closing the parent's write end lets read return 0 if the child exits without writing, so the
    // ASSERT fails instead of the test hanging.
    close(ready[1]);
    char answer = 0;
    ASSERT_EQ(1, read(ready[0], &answer, 1));
    close(ready[0]);
    ASSERT_EQ('y', answer);

    HANDLE disk = Open("\\\\.\\PhysicalDrive0");
    ASSERT_NE(disk, INVALID_HANDLE_VALUE);
    // Sectors 16..23 overlap the child's 20..23, while 24..31 lie right after them and can be
    // taken.
    EXPECT_FALSE(Lock(disk, false, 16, 8));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_TRUE(Lock(disk, true, 24, 8));
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child makes sure its descriptors are closed, and its lock gone, before the lock
    // is tried again.
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(Lock(disk, true, 16, 8));
    EXPECT_TRUE(CloseHandle(disk));
}

} // namespace
