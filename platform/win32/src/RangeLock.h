// Byte-range locks on a descriptor as LockFileEx keeps them on Windows: owned by the
// open file description (F_OFD_SETLK), so two opens of one file conflict even inside
// one process, and the lock goes with the last descriptor of that open (a process
// that dies drops its locks). Never waits.
#pragma once

#include <windows.h>

#include <cstdint>

namespace ks_platform {

// kind: F_RDLCK, F_WRLCK or F_UNLCK over length bytes from offset. ERROR_SUCCESS,
// ERROR_LOCK_VIOLATION when another open holds a conflicting lock, or the error the
// request fails with (a write lock on a descriptor opened for reading alone:
// ERROR_ACCESS_DENIED). A length of 0 locks nothing.
DWORD SetRangeLock(int fd, uint64_t offset, uint64_t length, int kind);

} // namespace ks_platform
