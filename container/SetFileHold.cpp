#include "SetFileHold.h"

#include <cwctype>
#include <string>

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

// The file system keeps no byte-range locks: Windows's redirectors say so with the
// first two, the Linux layer with the third (ENOLCK, a share without a lock service).
bool NoLocksKept(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_LOCK_FAILED;
}

// Removes the stale lock file at lock, only if it still holds the text it was judged
// by: a writer that replaced it meanwhile keeps its own.
bool RemoveStaleLockFile(const wchar_t* path, const std::string& judged)
{
    std::string now;
    if (KSReadSetHoldFile(path, &now) != KSSetHoldFileState::kStale || now != judged)
        return false;
    const std::wstring lock = KSSetHoldFileOf(path);
    return DeleteFileW(lock.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
}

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

SetFileHold::Result SetFileHold::TakeLockFile(const wchar_t* path)
{
    const std::wstring lock = KSSetHoldFileOf(path);
    const std::string text = KSSetHoldText(KSThisWriter());
    // A stale one is replaced once; if it is back, another writer got there first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        HANDLE made = CreateFileW(lock.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  CREATE_NEW, 0, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const bool ok = WriteFile(made, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                            written == text.size() && FlushFileBuffers(made);
            CloseHandle(made);
            if (ok)
                return Result::kHeld;
            DeleteFileW(lock.c_str());
            return Result::kNoAccess;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return Result::kNoAccess;
        std::string judged;
        const KSSetHoldFileState state = KSReadSetHoldFile(path, &judged);
        if (state == KSSetHoldFileState::kHeld)
            return Result::kInUse;
        if (state == KSSetHoldFileState::kStale && !RemoveStaleLockFile(path, judged))
            return Result::kInUse;
    }
    return Result::kInUse;
}

SetFileHold::Result SetFileHold::Take(const wchar_t* path, bool create)
{
    if (Holds(path))
        return Result::kHeld;
    HANDLE handle = CreateFileW(path, kHoldAccess, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                create ? OPEN_ALWAYS : OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Result::kNoAccess;
    // A writer on a file system without byte-range locks (this one seen from another
    // machine, say) holds the file by its lock file alone.
    std::string judged;
    const KSSetHoldFileState named = KSReadSetHoldFile(path, &judged);
    if (named == KSSetHoldFileState::kHeld) {
        CloseHandle(handle);
        return Result::kInUse;
    }
    bool byLockFile = false;
    OVERLAPPED at = KSSetHoldByteAt();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD error = GetLastError();
        Result refused = error == ERROR_LOCK_VIOLATION ? Result::kInUse : Result::kNoAccess;
        if (NoLocksKept(error))
            refused = TakeLockFile(path);
        if (refused != Result::kHeld) {
            CloseHandle(handle);
            return refused;
        }
        byLockFile = true;
    } else if (named == KSSetHoldFileState::kStale) {
        RemoveStaleLockFile(path, judged); // the byte-range lock holds the file now
    }
    try {
        held_.push_back(Held{path, handle, byLockFile});
    } catch (...) {
        Drop(Held{path, handle, byLockFile});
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

void SetFileHold::Drop(const Held& held)
{
    if (held.byLockFile) {
        const std::wstring lock = KSSetHoldFileOf(held.path.c_str());
        DeleteFileW(lock.c_str());
    } else {
        OVERLAPPED at = KSSetHoldByteAt();
        UnlockFileEx(held.handle, 0, 1, 0, &at);
    }
    CloseHandle(held.handle);
}

void SetFileHold::Release()
{
    for (const Held& h : held_)
        Drop(h);
    held_.clear();
}
