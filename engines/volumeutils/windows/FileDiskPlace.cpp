// Where a file lies among the machine's disks, on Windows: the extents of the volume
// holding it through IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS.
#include "FileDiskPlace.h"

#include <windows.h>
#include <winioctl.h>

#include <vector>

FileDiskPlace FindFileDiskPlace(const std::wstring& path)
{
    FileDiskPlace place;
    wchar_t root[MAX_PATH] = {};
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH) || root[0] == L'\0')
        return place;
    // "C:\" names the volume "\\.\C:"; a mounted folder is not followed further.
    const wchar_t volume[] = {L'\\', L'\\', L'.', L'\\', root[0], L':', 0};
    HANDLE device = CreateFileW(volume, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return place;
    std::vector<unsigned char> buffer(sizeof(VOLUME_DISK_EXTENTS) + 8 * sizeof(DISK_EXTENT));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(device, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &returned, nullptr);
    CloseHandle(device);
    const auto* extents = reinterpret_cast<const VOLUME_DISK_EXTENTS*>(buffer.data());
    if (!ok || extents->NumberOfDiskExtents == 0)
        return place;
    place.onDisk = true;
    place.disk = extents->Extents[0].DiskNumber;
    place.start = static_cast<uint64_t>(extents->Extents[0].StartingOffset.QuadPart) / 512;
    place.sectors = static_cast<uint64_t>(extents->Extents[0].ExtentLength.QuadPart) / 512;
    return place;
}
