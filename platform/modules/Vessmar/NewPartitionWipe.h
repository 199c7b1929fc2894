// Clears what would make a partition the table has just created look like a file
// system: the disk's old bytes there may hold a volume whole (a deleted partition, a
// disk restored or cloned over). Without it a partition that a cancelled or failed run
// never reached is "empty" in name only.
#pragma once

#include <cstdint>
#include <string>

// Zeroes the partition's first sectors (every FAT and NTFS boot sector, the FAT32 copy
// of it and its file-system information sector, the start of the tables) and its last
// sectors (where NTFS keeps the copy of its boot sector). False when a write fails.
bool WipeNewPartition(const std::string& path, uint64_t start, uint64_t count);
