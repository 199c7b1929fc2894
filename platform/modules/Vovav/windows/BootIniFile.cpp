// On Windows boot.ini is an ordinary file of the volume, hidden and read-only: the
// attributes are lifted for the write and put back afterwards, and the file keeps its
// times.
#include "BootIniFile.h"

#include <windows.h>

#include <vector>

// Reads the whole file in 4096-byte pieces. When the open fails, text keeps whatever it held
// before; it is cleared only after the open succeeds.
bool ReadBootIni(const std::string& root, std::string& text)
{
    const std::string path = root + "\\boot.ini";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text.clear();
    std::vector<char> buffer(4096);
    DWORD got = 0;
    bool read = true;
    // `!=` binds tighter than `=`, so read holds whether ReadFile succeeded. The loop ends on a
    // failed read, which returns false, or at end of file, where got is 0 and read stays true.
    while ((read = ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != 0) && got > 0)
        text.append(buffer.data(), got);
    CloseHandle(file);
    return read;
}

bool WriteBootIni(const std::string& root, const std::string& text)
{
    const std::string path = root + "\\boot.ini";
    // The old attributes are kept so that they can be put back at the end. INVALID_FILE_ATTRIBUTES
    // means the file is absent: OPEN_ALWAYS then creates it, and nothing is restored.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool written = false;
    if (file != INVALID_HANDLE_VALUE) {
        FILETIME created{}, accessed{}, modified{};
        // The times are taken before the file is cut and written back afterwards, so the write
        // leaves them as they were. If GetFileTime fails, they are left alone.
        const bool timed = GetFileTime(file, &created, &accessed, &modified) != 0;
        DWORD put = 0;
        const LARGE_INTEGER start{};
        // Moving to the start and calling SetEndOfFile empties the file first, so a shorter text
        // leaves no old tail behind. A short write counts as failure, and the attributes are
        // restored either way.
        written = SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
                  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
        if (timed)
            SetFileTime(file, &created, &accessed, &modified);
        CloseHandle(file);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesA(path.c_str(), attributes);
    return written;
}
