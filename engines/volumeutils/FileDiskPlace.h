// Which stretch of which disk holds a file: what a restore asks so that it never
// writes over the set it reads, and the range a run holds shared while it reads a set
// from it or writes a set into it (DiskRangeHold.h).
#pragma once

#include <cstdint>
#include <string>

#include "DiskRangeHold.h"

struct FileDiskPlace {
    bool onDisk = false;  // the file lies on a disk the engines see
    unsigned disk = 0;    // its number ("\\.\PhysicalDriveN")
    uint64_t start = 0;   // first sector of the partition holding the file
    uint64_t sectors = 0; // its length; 0: the whole disk
};

// path: a file or folder that exists.
FileDiskPlace FindFileDiskPlace(const std::wstring& path);

// The partition holding the file or folder as a range to hold; false when it lies on
// no disk the engines see, or on a disk without partitions.
bool FileDiskRange(const std::wstring& path, DiskRange& range);

// The folder of a file's path (up to its last separator), or the path itself when it
// names none: the place a set's file will lie before it is written.
std::wstring FolderOfFile(const std::wstring& path);
