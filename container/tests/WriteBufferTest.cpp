// The writer's 8 MiB buffer: whole pieces, the padded last piece and the cut.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "CofranResult.h"
#include "KSWin32ScopedPosixCalls.h"
#include "TestSet.h"
#include "WriteBuffer.h"

namespace {

std::vector<size_t> g_sizes;

ssize_t RecordingWrite(int fd, const void* data, size_t size)
{
    g_sizes.push_back(size);
    return ::write(fd, data, size);
}

TEST(WriteBuffer, PiecesAreWholeAndTheLastIsPaddedThenCut)
{
    struct Case {
        std::vector<uint32_t> appends;
        std::vector<size_t> writes;
        uint64_t length;
    } cases[] = {
        {{8192}, {12288}, 8192},                        // exactly 8,192: written as 12,288, cut to 8,192
        {{1}, {4096}, 1},
        {{4095}, {4096}, 4095},
        {{8u << 20, 100}, {8u << 20, 4096}, (8u << 20) + 100},
        {{5u << 20, 5u << 20}, {8u << 20, 4096 * 513}, 10u << 20},
        {{0}, {4096}, 0},
    };
    for (const Case& k : cases) {
        ScratchFolder dir;
        const std::wstring path = dir.WPath("b.bin");
        CofranFile file;
        ASSERT_TRUE(file.Create(path.c_str(), true));
        WriteBuffer buffer;
        ASSERT_TRUE(buffer.Allocate());
        buffer.Restart();
        g_sizes.clear();
        KSWin32PosixCalls calls = KSWin32RealPosixCalls();
        calls.Write = &RecordingWrite;
        {
            KSWin32ScopedPosixCalls seam(calls);
            for (uint32_t n : k.appends) {
                const std::vector<unsigned char> data = PatternBytes(n, n);
                ASSERT_EQ(0u, buffer.Append(file, buffer.Position(), data.data(), n));
            }
            ASSERT_EQ(0u, buffer.Finish(file, path.c_str(), 0));
        }
        EXPECT_EQ(k.writes, g_sizes);
        EXPECT_EQ(k.length, Inspect(path).bytes.size());
    }
}

// The layer's writes and flushes in order: "W<bytes>" for a write, with "+tail" when
// it puts the tail's bytes in their place, and "S" for a flush.
std::vector<std::string> g_events;
uint64_t g_tailAt = 0;
std::vector<unsigned char> g_tail;

ssize_t TailWatchingWrite(int fd, const void* data, size_t size)
{
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    std::string event = "W" + std::to_string(size);
    if (at >= 0 && static_cast<uint64_t>(at) <= g_tailAt && g_tailAt + g_tail.size() <= at + size &&
        std::memcmp(static_cast<const unsigned char*>(data) + (g_tailAt - at), g_tail.data(), g_tail.size()) == 0)
        event += "+tail";
    g_events.push_back(event);
    return ::write(fd, data, size);
}

// "S" for a file, "D" for a folder.
int RecordingSync(int fd)
{
    struct stat status;
    g_events.push_back(::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) ? "D" : "S");
    return ::fsync(fd);
}

// A file's tail goes out only after everything before it has reached the disk, and
// the file is flushed again once it is cut to its true end, then its folder: after a
// power cut, a file that ends with a tail has all its data, and is there.
TEST(WriteBuffer, TheTailIsWrittenOnlyOnceTheDataBeforeItReachedTheDisk)
{
    struct Case {
        uint32_t data; // bytes before the tail
        std::vector<std::string> events;
    } cases[] = {
        {100, {"W4096", "S", "W4096+tail", "S", "D"}},
        {5000, {"W8192", "S", "W4096+tail", "S", "D"}},       // only the tail's page again
        {4000, {"W8192", "S", "W8192+tail", "S", "D"}},       // a tail across two pages
        {(8u << 20) + 10, {"W8388608", "W4096", "S", "W4096+tail", "S", "D"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.data);
        ScratchFolder dir;
        const std::wstring path = dir.WPath("t.bin");
        CofranFile file;
        ASSERT_TRUE(file.Create(path.c_str(), true));
        WriteBuffer buffer;
        ASSERT_TRUE(buffer.Allocate());
        buffer.Restart();
        const std::vector<unsigned char> data = PatternBytes(k.data, 3);
        g_tail.assign(KS_IMG_TAIL_SIZE, 0xA5);
        g_tailAt = k.data;
        g_events.clear();
        KSWin32PosixCalls calls = KSWin32RealPosixCalls();
        calls.Write = &TailWatchingWrite;
        calls.Sync = &RecordingSync;
        {
            KSWin32ScopedPosixCalls seam(calls);
            ASSERT_EQ(0u, buffer.Append(file, 0, data.data(), k.data));
            ASSERT_EQ(0u, buffer.Append(file, k.data, g_tail.data(), KS_IMG_TAIL_SIZE));
            ASSERT_EQ(0u, buffer.Finish(file, path.c_str(), KS_IMG_TAIL_SIZE));
        }
        EXPECT_EQ(k.events, g_events);
        std::vector<unsigned char> whole = data;
        whole.insert(whole.end(), g_tail.begin(), g_tail.end());
        EXPECT_TRUE(whole == Inspect(path).bytes);
    }
}

TEST(WriteBuffer, AWriteThatDoesNotContinueTheBufferIsRefused)
{
    ScratchFolder dir;
    CofranFile file;
    ASSERT_TRUE(file.Create(dir.WPath("x.bin").c_str(), false));
    WriteBuffer buffer;
    ASSERT_TRUE(buffer.Allocate());
    buffer.Restart();
    const unsigned char byte = 1;
    ASSERT_EQ(0u, buffer.Append(file, 0, &byte, 1));
    EXPECT_EQ(0x006u, Kind(buffer.Append(file, 0, &byte, 1)));
    EXPECT_EQ(0x006u, Kind(buffer.Append(file, 5, &byte, 1)));
    EXPECT_EQ(1u, buffer.Position());
}

// The folder's flush fails with this error number (files flush as they do).
std::atomic<int> g_folderFlushErrno{0};

int FolderFailingSync(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = g_folderFlushErrno;
        return -1;
    }
    return ::fsync(fd);
}

// A file's end counts as written only once its folder entry is on the disk too: a
// folder flush that fails is the file's failure (never "target full", which callers
// answer by ending the file again); a file system that does not flush folders
// (EINVAL) leaves nothing to wait for.
TEST(WriteBuffer, AFolderFlushThatFailsFailsTheFilesEnd)
{
    const struct {
        int error;
        unsigned long kind; // 0: the end is written
    } cases[] = {
        {EIO, KS_KIND_DEVICE_GONE},
        {ENOSPC, KS_KIND_WRITE_FAILED},
        {EROFS, KS_KIND_WRITE_FAILED},
        {EINVAL, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.error);
        ScratchFolder dir;
        const std::wstring path = dir.WPath("f.bin");
        CofranFile file;
        ASSERT_TRUE(file.Create(path.c_str(), true));
        WriteBuffer buffer;
        ASSERT_TRUE(buffer.Allocate());
        buffer.Restart();
        const std::vector<unsigned char> data = PatternBytes(5000, 7);
        g_folderFlushErrno = k.error;
        KSWin32PosixCalls calls = KSWin32RealPosixCalls();
        calls.Sync = &FolderFailingSync;
        unsigned long rc;
        {
            KSWin32ScopedPosixCalls seam(calls);
            ASSERT_EQ(0u, buffer.Append(file, 0, data.data(), 5000));
            rc = buffer.Finish(file, path.c_str(), 0);
        }
        EXPECT_EQ(k.kind, KSResultKind(rc)) << std::hex << rc;
        if (k.kind != 0) {
            EXPECT_NE(0u, KSResultKind(buffer.Finish(file, path.c_str(), 0))) << "ended again after the failure";
        }
    }
}

} // namespace
