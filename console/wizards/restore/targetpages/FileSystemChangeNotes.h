// What a restore changes on its own, said before it runs, on the partition edit page
// and in the summary alike: a volume laid out anew as another FAT type, and the boot
// code of such a volume, which starts nothing until a boot loader is installed again;
// and a volume that keeps its size in a larger partition, whose rest stays unused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KSVolume.h"
#include "vessmar/FileSystemType.h"

namespace FileSystemChangeNotes {

// The notes for volume v written as the kind written onto a partition of
// partitionSectors, made active or not, copied sector by sector or not: none where the
// volume keeps its file system and fills the partition.
std::vector<std::string> For(const _KS_VOLUME& v, enumFILE_SYSTEM_TYPE written, bool makeActive,
                             uint64_t partitionSectors, bool sectorBySector);

} // namespace FileSystemChangeNotes
