// Reads a disk's DOS partition table from its sectors: the master boot record and
// the chain of extended boot records, with nothing but sector reads. What Windows has
// on every version this system supports; tested against libfdisk's reading on Linux.
#pragma once

#include <cstdint>
#include <string>

#include "DosTable.h"

class CSectorTableReader {
public:
    // sectorsPerTrack decides which primary partitions start in the first track.
    static DosTable Read(const std::string& path, uint32_t sectorsPerTrack);
};
