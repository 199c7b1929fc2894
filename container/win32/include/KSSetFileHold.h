// The lock by which a backup holds the files of the image set it writes, and the
// question every reader of a set asks of a file that has a head and no tail yet:
// is a backup writing it now, or was it left by one that never finished it?
//
// A writer holds a file with an exclusive byte-range lock (LockFileEx) on one byte
// far past the end of any image file: on Windows, where locks bar reads and writes
// of the bytes they cover, every reader and the writer itself still reach the
// file's data. The end of the writing process (a crash, a kill) drops the lock.
// Where the file system keeps no byte-range locks, the writer holds the file by a
// lock file beside it instead (KSSetHoldFile.h).
#pragma once

#include <windows.h>

#include "KSSetHoldFile.h"

#include <cstdint>

inline constexpr uint64_t kKSSetHoldByte = 0x4000000000000000ull;

inline OVERLAPPED KSSetHoldByteAt()
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(kKSSetHoldByte & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(kKSSetHoldByte >> 32);
    return at;
}

// Whether a writer other than the asking handle's holds the file at path: by a lock
// file that a writer which may live left beside it, or by the byte-range lock. A
// shared lock conflicts only with a writer's exclusive one; a file that does not
// open is held by nobody.
inline bool KSSetFileHeldByWriter(const wchar_t* path)
{
    if (KSReadSetHoldFile(path) == KSSetHoldFileState::kHeld)
        return true;
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at = KSSetHoldByteAt();
    bool held = false;
    if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        UnlockFileEx(handle, 0, 1, 0, &at);
    else
        held = GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(handle);
    return held;
}
