// Where a file lies among the disks of the disk map, on Linux: its device found
// through /sys and the mount table (DiskFilePlace.h), disk-image files' loop mounts
// included.
#include "FileDiskPlace.h"

#include "DiskFilePlace.h"
#include "KSPlatformControl.h"

FileDiskPlace FindFileDiskPlace(const std::wstring& path)
{
    const DiskFilePlace found = FindDiskFilePlace(KSPlatformHostPath(path.c_str()));
    FileDiskPlace place;
    place.onDisk = found.onDisk;
    place.disk = found.disk;
    place.start = found.start;
    place.sectors = found.sectors;
    return place;
}
