// Which of the machine's disks are there, where they end and where a file lies among
// them, on Windows: the disks that answer with a length, the disk's length and the
// volume holding the file, both as the volume utilities find them (VolumeUtils.h,
// FileDiskPlace.h).
#include <windows.h>
#include <winioctl.h>

#include <cstdio>

#include "CDiskMapRestoreDisks.h"
#include "FileDiskPlace.h"
#include "VolumeUtils.h"

uint64_t CDiskMapRestoreDisks::DiskSectors(unsigned disk)
{
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", disk);
    HANDLE device = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return 0;
    const uint64_t bytes = DiskLengthInBytes(device);
    CloseHandle(device);
    return bytes / 512;
}

// Windows numbers its disks from 0 without gaps at start-up, and a disk that went
// since keeps its number free: the numbers are tried as far as the device manager's.
std::vector<unsigned> CDiskMapRestoreDisks::DiskNumbers()
{
    constexpr unsigned kMaxDisks = 64;
    std::vector<unsigned> numbers;
    for (unsigned number = 0; number < kMaxDisks; ++number)
        if (DiskSectors(number) != 0)
            numbers.push_back(number);
    return numbers;
}

RestoreFilePlace CDiskMapRestoreDisks::PlaceOfFile(const std::wstring& path)
{
    return FindFileDiskPlace(path);
}
