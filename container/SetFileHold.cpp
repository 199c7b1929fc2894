#include "SetFileHold.h"

#include <cwctype>

#include "KSSetFileHold.h"

namespace {

// Windows grants an exclusive lock to a handle open for reading, and the writer's
// own opens of the file share only reading; POSIX write locks need a descriptor
// open for writing.
#if defined(_WIN32)
constexpr DWORD kHoldAccess = GENERIC_READ;
#else
constexpr DWORD kHoldAccess = GENERIC_READ | GENERIC_WRITE;
#endif

bool NoLocksKept(DWORD error) { return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED; }

// The writer names a file as the folder spells it or as the set's naming rule
// does: the letters may differ in case only.
bool SamePath(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i)
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

} // namespace

SetFileHold::Result SetFileHold::Take(const wchar_t* path, bool create)
{
    if (Holds(path))
        return Result::kHeld;
    HANDLE handle = CreateFileW(path, kHoldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                create ? OPEN_ALWAYS : OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Result::kNoAccess;
    OVERLAPPED at = KSSetHoldByteAt();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION)
            return Result::kInUse;
        return NoLocksKept(error) ? Result::kHeld : Result::kNoAccess;
    }
    try {
        held_.push_back(Held{path, handle});
    } catch (...) {
        UnlockFileEx(handle, 0, 1, 0, &at);
        CloseHandle(handle);
        return Result::kNoAccess;
    }
    return Result::kHeld;
}

bool SetFileHold::Holds(const wchar_t* path) const
{
    for (const Held& h : held_)
        if (SamePath(h.path, path))
            return true;
    return false;
}

bool SetFileHold::HeldByAnother(const wchar_t* path) const { return !Holds(path) && KSSetFileHeldByWriter(path); }

void SetFileHold::Release()
{
    for (Held& h : held_) {
        OVERLAPPED at = KSSetHoldByteAt();
        UnlockFileEx(h.handle, 0, 1, 0, &at);
        CloseHandle(h.handle);
    }
    held_.clear();
}
