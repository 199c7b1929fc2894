// Where the machine's disks end and where a file lies among them, on Windows: the
// disk's length through IOCTL_DISK_GET_LENGTH_INFO, and the volume holding the file
// as the volume utilities find it (FileDiskPlace.h).
#include <windows.h>
#include <winioctl.h>

#include <cstdio>

#include "CDiskMapRestoreDisks.h"
#include "FileDiskPlace.h"

uint64_t CDiskMapRestoreDisks::DiskSectors(unsigned disk)
{
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", disk);
    HANDLE device = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return 0;
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(device, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned,
                                    nullptr);
    CloseHandle(device);
    return ok ? static_cast<uint64_t>(length.Length.QuadPart) / 512 : 0;
}

RestoreFilePlace CDiskMapRestoreDisks::PlaceOfFile(const std::wstring& path)
{
    const FileDiskPlace found = FindFileDiskPlace(path);
    RestoreFilePlace place;
    place.onDisk = found.onDisk;
    place.disk = found.disk;
    place.start = found.start;
    place.sectors = found.sectors;
    return place;
}
