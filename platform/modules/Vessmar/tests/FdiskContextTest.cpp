// The libfdisk context holder: over a disk that cannot be opened the read gives up and
// letting the context go must not take the process down; over a disk written, the
// disk written is flushed and no other disk of the machine is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "FdiskContext.h"

// This program's own sync() and fsync() stand in front of the C library's, for
// libfdisk too: they count what is flushed, and fsync still flushes.
namespace {
std::atomic<int> g_syncs{0};
std::mutex g_fsyncLock;
std::vector<std::string> g_fsynced;
}

extern "C" void sync()
{
    ++g_syncs;
}

extern "C" int fsync(int fd)
{
    char link[64], path[PATH_MAX + 1] = {};
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (readlink(link, path, PATH_MAX) > 0) {
        std::lock_guard<std::mutex> hold(g_fsyncLock);
        g_fsynced.push_back(path);
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

TEST(FdiskContext, ADeviceThatCouldNotBeAssignedIsLetGoQuietly)
{
    for (FdiskContext::Release release : {FdiskContext::Release::WithoutFlush, FdiskContext::Release::Flushed}) {
        FdiskContext fdisk(release);
        ASSERT_NE(nullptr, fdisk.cxt);
        EXPECT_NE(0, fdisk_assign_device(fdisk.cxt, "/nonexistent/disk-that-is-not-there", 1));
    }
    SUCCEED() << "both contexts were released";
}

// A table written through the context reaches the disk it was written to (fsync on
// that disk) without a sync() of every disk of the machine, which took seconds to
// minutes while the console waited.
TEST(FdiskContext, AWrittenTableFlushesItsOwnDiskAlone)
{
    char name[] = "/tmp/fdisk-flush-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, 8 << 20));
    close(fd);
    char resolved[PATH_MAX + 1] = {};
    ASSERT_NE(nullptr, realpath(name, resolved));
    g_syncs = 0;
    {
        std::lock_guard<std::mutex> hold(g_fsyncLock);
        g_fsynced.clear();
    }
    {
        FdiskContext fdisk(FdiskContext::Release::Flushed);
        ASSERT_EQ(0, fdisk_assign_device(fdisk.cxt, name, 0));
        ASSERT_EQ(0, fdisk_create_disklabel(fdisk.cxt, "dos"));
        ASSERT_EQ(0, fdisk_write_disklabel(fdisk.cxt));
    }
    EXPECT_EQ(0, g_syncs.load()) << "no sync() of the whole machine";
    {
        std::lock_guard<std::mutex> hold(g_fsyncLock);
        ASSERT_FALSE(g_fsynced.empty());
        for (const std::string& path : g_fsynced)
            EXPECT_EQ(path, resolved) << "only the disk written is flushed";
    }
    // The table is on the disk: its boot mark is there.
    unsigned char mark[2] = {};
    const int back = open(name, O_RDONLY);
    ASSERT_GE(back, 0);
    EXPECT_EQ(2, pread(back, mark, 2, 510));
    close(back);
    EXPECT_EQ(0x55, mark[0]);
    EXPECT_EQ(0xAA, mark[1]);
    unlink(name);
}
