// Writes a disk's DOS partition table as sectors, in the layout the Linux writer
// leaves: the master boot record (its boot code and disk signature kept), the first
// extended boot record at the extended partition's start and each later one a track
// before its partition (right before it where the partition in front leaves less
// room), each link sized from its record to the end of its partition, and CHS fields
// for heads x sectorsPerTrack.
#pragma once

#include <cstdint>
#include <string>

#include "DosTable.h"

class CSectorTableWriter {
public:
    // Replaces the disk's table by this one and reads it back. False, with the reason,
    // when the table cannot be laid out (nothing is written then), a sector cannot be
    // written, or the table read back differs.
    static bool Write(const std::string& path, const DosTable& table, uint32_t heads, uint32_t sectorsPerTrack,
                      std::string& reason);
};
