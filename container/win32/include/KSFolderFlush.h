// Flushing the folder that holds a file: after a file is made or deleted, its folder
// entry reaches the disk only when the folder itself is flushed, on file systems
// that do not commit the entry with the file. A finished image file, or the
// deletion of a failed run's files, would otherwise not outlive a power cut.
//
// The folder is opened as Windows opens folders (backup semantics), with write
// access, which FlushFileBuffers needs there; the Linux layer opens it as a folder
// and syncs it. Best effort: a file system that cannot flush a folder (or keeps no
// folder entries apart from its files) leaves nothing to do.
#pragma once

#include <windows.h>

#include <string>

inline bool KSFlushFolderOf(const wchar_t* path)
{
    std::wstring folder = path;
    const size_t cut = folder.find_last_of(L"\\/");
    // The separator stays: a drive's root folder is named by it ("C:\").
    folder = cut == std::wstring::npos ? std::wstring(L".") : folder.substr(0, cut + 1);
    HANDLE handle = CreateFileW(folder.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(handle) != FALSE;
    CloseHandle(handle);
    return flushed;
}
