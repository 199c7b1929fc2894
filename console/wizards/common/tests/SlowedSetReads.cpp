/*
 * Swaps the platform layer's read call for one that counts each call and sleeps a set delay first.
 * The destructor puts back the call table that was current before.
 */
#include "SlowedSetReads.h"

#include <unistd.h>

#include <atomic>

namespace {

std::atomic<unsigned> g_delayUs{0};
std::atomic<unsigned long> g_held{0};

ssize_t SlowRead(int fd, void* buffer, size_t size)
{
    ++g_held;
    usleep(g_delayUs.load());
    return ::read(fd, buffer, size);
}

} // namespace

SlowedSetReads::SlowedSetReads(unsigned delayUs)
{
    g_delayUs = delayUs;
    // The delay and count are shared by the whole file, so each new instance resets both.
    g_held = 0;
    KSWin32PosixCalls calls = KSWin32CurrentPosixCalls();
    calls.Read = &SlowRead;
    previous_ = KSWin32SetPosixCalls(calls);
}

SlowedSetReads::~SlowedSetReads()
{
    KSWin32SetPosixCalls(previous_);
}

unsigned long SlowedSetReads::Held()
{
    return g_held.load();
}
