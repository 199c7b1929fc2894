// Where the disks of the disk map end and where a file lies among them, on Linux:
// the disk map's sizes, and the file's device found through /sys and the mount table.
#include "CDiskMap.h"
#include "CDiskMapRestoreDisks.h"
#include "FileDiskPlace.h"

uint64_t CDiskMapRestoreDisks::DiskSectors(unsigned disk)
{
    for (const DiskMapEntry& entry : CDiskMap().Disks())
        if (entry.number == disk)
            return entry.sectors;
    return 0;
}

RestoreFilePlace CDiskMapRestoreDisks::PlaceOfFile(const std::wstring& path)
{
    // Disks of the machine and disk-image files alike (FileDiskPlace.h).
    return FindFileDiskPlace(path);
}
