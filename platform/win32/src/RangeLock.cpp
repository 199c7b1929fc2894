#include "RangeLock.h"

#include "Win32Layer.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

namespace ks_platform {

DWORD SetRangeLock(int fd, uint64_t offset, uint64_t length, int kind)
{
    if (length == 0)
        return ERROR_SUCCESS; // fcntl would take 0 as "to the end of the file"
    if (offset > static_cast<uint64_t>(INT64_MAX) || length > static_cast<uint64_t>(INT64_MAX) - offset)
        return ERROR_INVALID_PARAMETER;
    struct flock range = {};
    range.l_type = static_cast<short>(kind);
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    range.l_pid = 0; // required by open-file-description locks
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (rc == -1 && errno == EINTR);
    if (rc == 0)
        return ERROR_SUCCESS;
    switch (errno) {
    case EAGAIN:
    case EACCES:
        return ERROR_LOCK_VIOLATION;
    case EBADF:
        return ERROR_ACCESS_DENIED; // the open lacks the access the lock's kind needs
    case ENOLCK:
        return ERROR_LOCK_FAILED; // a share without a lock service: no lock can be had
    default:
        return ks_win32::ErrnoToWin32(errno);
    }
}

} // namespace ks_platform
