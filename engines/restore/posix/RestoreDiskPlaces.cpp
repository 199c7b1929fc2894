// Which disks of the disk map are there, where they end and where a file lies among
// them, on Linux: the disk map's disks and sizes, and the file's device found through
// /sys and the mount table.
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

std::vector<unsigned> CDiskMapRestoreDisks::DiskNumbers()
{
    std::vector<unsigned> numbers;
    for (const DiskMapEntry& entry : CDiskMap().Disks())
        numbers.push_back(entry.number);
    return numbers;
}

RestoreFilePlace CDiskMapRestoreDisks::PlaceOfFile(const std::wstring& path)
{
    // Disks of the machine and disk-image files alike (FileDiskPlace.h).
    return FindFileDiskPlace(path);
}
