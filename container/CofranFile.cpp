/*
 * Wraps one Win32 file handle, and each open method first drops any handle it holds before opening
 * with its own access, sharing and creation mode, so success is judged by IsOpen alone. Create
 * also keeps the path, so that a file opened unbuffered can later be reopened buffered by
 * ReopenBuffered. Reads and writes go through ReadFileExt and WriteFileExt at an explicit position
 * split into two 32-bit halves, and they report the byte count through done.
 */
#include "CofranFile.h"

#include "KSFileExt.h"

bool CofranFile::OpenRead(const wchar_t* path)
{
    // Closing first keeps a handle that is already held from being lost when the field is
    // overwritten.
    Close();
    handle_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return IsOpen();
}

bool CofranFile::CreateNew(const wchar_t* path)
{
    Close();
    // Share mode 0 keeps any other opener out while this handle lives.
    handle_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    return IsOpen();
}

bool CofranFile::OpenReadWrite(const wchar_t* path)
{
    Close();
    handle_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    return IsOpen();
}

bool CofranFile::Create(const wchar_t* path, bool direct)
{
    Close();
    // The path is stored before opening so ReopenBuffered can use it. A failed copy sets
    // ERROR_NOT_ENOUGH_MEMORY, so LastError reports it like any failed Win32 call.
    if (!path_.assign(path)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    if (direct) {
        handle_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_NO_BUFFERING, nullptr);
        if (IsOpen()) {
            direct_ = true;
            return true;
        }
    }
    // Some file systems (tmpfs, network shares) refuse unbuffered I/O.
    handle_ = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    return IsOpen();
}

bool CofranFile::ReopenBuffered()
{
    if (!direct_)
        return false;
    // The first handle shares only reading, so a second read-write open of the same path would be
    // refused while it stays open.
    CloseHandle(handle_);
    direct_ = false;
    // OPEN_EXISTING keeps whatever was already written through the unbuffered handle.
    handle_ = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                          nullptr);
    return IsOpen();
}

void CofranFile::Close()
{
    if (IsOpen())
        CloseHandle(handle_);
    // This is reset even when nothing was open, so a failed open also leaves the object in a clean
    // closed state.
    handle_ = INVALID_HANDLE_VALUE;
    direct_ = false;
}

bool CofranFile::ReadAt(uint64_t pos, void* buffer, uint32_t size, uint32_t* done)
{
    DWORD got = 0;
    *done = 0;
    if (!IsOpen())
        return false;
    // The position is passed as low and high halves, e.g. 0x100000010 becomes low 0x10 and high 1.
    const BOOL ok = ReadFileExt(handle_, buffer, static_cast<DWORD>(pos), static_cast<DWORD>(pos >> 32), size, &got,
                                nullptr);
    *done = got;
    return ok != FALSE;
}

bool CofranFile::WriteAt(uint64_t pos, const void* data, uint32_t size, uint32_t* done)
{
    DWORD put = 0;
    *done = 0;
    if (!IsOpen())
        return false;
    const BOOL ok = WriteFileExt(handle_, data, static_cast<DWORD>(pos), static_cast<DWORD>(pos >> 32), size, &put,
                                 nullptr);
    *done = put;
    return ok != FALSE;
}

bool CofranFile::Size(uint64_t* size)
{
    LARGE_INTEGER s;
    s.QuadPart = 0;
    if (!IsOpen() || !GetFileSizeEx(handle_, &s))
        return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
}

bool CofranFile::Truncate(uint64_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(size);
    // Moves the file pointer to size and ends the file there, which also lengthens a file that is
    // shorter.
    return IsOpen() && SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
}

bool CofranFile::Flush()
{
    return IsOpen() && FlushFileBuffers(handle_);
}
