/*
 * Slows writes to one disk image by defining pwrite() over the C library's own. Each call asks
 * HoldFor, which reads the armed flag without the lock as a fast path, then checks again under
 * g_lock because Disarm can clear it in between. It then sleeps the hold time and passes the write
 * on to the library's pwrite. Arm fills the shared fields under the lock and sets g_armed last, so
 * a write that sees the flag also sees the range, path and thread.
 */
#include "SlowedDiskWrites.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <mutex>

#include "WriteInterposing.h"

namespace slowed_writes {
namespace {

using write_interposing::LibraryPwrite;
using write_interposing::PathOfDescriptor;

std::atomic<bool> g_armed{false};
std::mutex g_lock; // guards the fields below while armed
std::string g_path;
uint64_t g_first = 0, g_end = 0;
int g_holdMs = 0;
pthread_t g_armingThread;
std::atomic<int> g_inside{0};

// Whether a write from this thread into fd is to be held, and for how long.
int HoldFor(int fd, uint64_t offset, size_t size)
{
    if (!g_armed.load())
        return 0;
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_armed.load() || pthread_equal(pthread_self(), g_armingThread) || PathOfDescriptor(fd) != g_path)
        return 0;
    // Half-open overlap test: with first 100 and end 200, a 10-byte write at 150 counts, while one
    // at 200 or at 90 does not. A write outside the range is still held, just not counted.
    if (offset < g_end && offset + size > g_first)
        ++g_inside;
    return g_holdMs;
}

} // namespace
} // namespace slowed_writes

extern "C" ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset)
{
    using namespace slowed_writes;
    // A zero hold means no sleep, and the milliseconds are scaled to microseconds for usleep.
    if (const int ms = HoldFor(fd, static_cast<uint64_t>(offset), size))
        usleep(static_cast<useconds_t>(ms) * 1000);
    return LibraryPwrite()(fd, bytes, size, offset);
}

namespace slowed_writes {

void Arm(const std::string& path, uint64_t first, uint64_t end, int holdMs)
{
    char real[PATH_MAX + 1] = {};
    std::lock_guard<std::mutex> guard(g_lock);
    // The path is resolved so it can match the descriptor's path; if realpath fails, the path is
    // kept as given.
    g_path = realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
    g_first = first;
    g_end = end;
    g_holdMs = holdMs;
    g_armingThread = pthread_self();
    g_inside = 0;
    g_armed = true;
}

void Disarm()
{
    // No lock is taken here, so a write already past HoldFor's checks still sleeps its full hold.
    g_armed = false;
}

int WritesInside()
{
    return g_inside.load();
}

} // namespace slowed_writes
