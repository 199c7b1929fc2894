/*
 * Returns an open disk handle's length in bytes from the first of three sources to answer with a
 * positive value: the length query, then the geometry as cylinders × tracks per cylinder × sectors
 * per track × bytes per sector, then the file size.
 */
#include "VolumeUtils.h"

#include <winioctl.h>

uint64_t DiskLengthInBytes(HANDLE disk)
{
    DWORD returned = 0;
    GET_LENGTH_INFORMATION length{};
    if (DeviceIoControl(disk, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length, &returned, nullptr) &&
        length.Length.QuadPart > 0)
        return static_cast<uint64_t>(length.Length.QuadPart);
    DISK_GEOMETRY geometry{};
    if (DeviceIoControl(disk, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &geometry, sizeof geometry, &returned,
                        nullptr) &&
        geometry.Cylinders.QuadPart > 0)
        return static_cast<uint64_t>(geometry.Cylinders.QuadPart) * geometry.TracksPerCylinder *
               geometry.SectorsPerTrack * geometry.BytesPerSector;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(disk, &size) && size.QuadPart > 0)
        return static_cast<uint64_t>(size.QuadPart);
    return 0;
}
