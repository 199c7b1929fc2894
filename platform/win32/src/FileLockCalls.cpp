// LockFileEx and UnlockFileEx over the handle table: a file handle locks its
// descriptor, a device handle asks its device (a disk or volume of a disk-image file
// or block device locks the bytes behind it).
#include "FileObjects.h"
#include "HandleTable.h"
#include "RangeLock.h"

#include <fcntl.h>

#include <cstdint>

using namespace ks_platform;

namespace {

bool IsFileOrDevice(ObjectKind kind) { return kind == ObjectKind::File || kind == ObjectKind::Device; }

BOOL LockRange(HANDLE handle, DWORD lengthLow, DWORD lengthHigh, LPOVERLAPPED overlapped, int kind)
{
    if (overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<KernelObject> object = HandleTable::Instance().Find(handle);
    if (!object || !IsFileOrDevice(object->Kind())) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const uint64_t offset = (static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
    const uint64_t length = (static_cast<uint64_t>(lengthHigh) << 32) | lengthLow;
    DWORD error;
    if (object->Kind() == ObjectKind::File)
        error = SetRangeLock(static_cast<FileObject*>(object.get())->fd.load(), offset, length, kind);
    else
        error = static_cast<DeviceObject*>(object.get())->device->LockRange(offset, length, kind);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                                  LPOVERLAPPED overlapped)
{
    // A waiting lock would need the overlapped record's event; nothing here waits.
    if (reserved != 0 || (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return LockRange(file, lengthLow, lengthHigh, overlapped, (flags & LOCKFILE_EXCLUSIVE_LOCK) != 0 ? F_WRLCK : F_RDLCK);
}

extern "C" BOOL WINAPI UnlockFileEx(HANDLE file, DWORD reserved, DWORD lengthLow, DWORD lengthHigh,
                                    LPOVERLAPPED overlapped)
{
    if (reserved != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return LockRange(file, lengthLow, lengthHigh, overlapped, F_UNLCK);
}
