// Flushing the folder that holds a file: after a file is made or deleted, its folder
// entry reaches the disk only when the folder itself is flushed, on file systems
// that do not commit the entry with the file. A finished image file, or the
// deletion of a failed run's files, would otherwise not outlive a power cut.
//
// The folder is opened as Windows opens folders (backup semantics), with write
// access, which FlushFileBuffers needs there; the Linux layer opens it as a folder
// and syncs it. A file system that cannot flush a folder (or keeps no folder entries
// apart from its files) refuses the call, and leaves nothing to do; a flush that was
// tried and failed (an I/O error) means the entry may not be on the disk, and the
// caller must not report the file as kept.
#pragma once

#include <windows.h>

#include <string>

// Whether a refusal of the folder's open or flush says only that this file system
// does not flush folders (or this caller may not ask it to).
inline bool KSFolderFlushNotKept(DWORD error)
{
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER ||
           error == ERROR_ACCESS_DENIED;
}

// False when the folder's flush failed; the last error then says why.
inline bool KSFlushFolderOf(const wchar_t* path)
{
    std::wstring folder = path;
    const size_t cut = folder.find_last_of(L"\\/");
    // The separator stays: a drive's root folder is named by it ("C:\").
    folder = cut == std::wstring::npos ? std::wstring(L".") : folder.substr(0, cut + 1);
    HANDLE handle = CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return KSFolderFlushNotKept(GetLastError());
    const bool flushed = FlushFileBuffers(handle) != FALSE;
    const DWORD error = flushed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    if (!flushed && !KSFolderFlushNotKept(error)) {
        SetLastError(error);
        return false;
    }
    return true;
}
