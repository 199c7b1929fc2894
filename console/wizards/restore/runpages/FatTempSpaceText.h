// What the console says under the message of a FAT restore refused for want of
// temporary space: the folder the FAT copier stages the volume in, the space it needs
// there and the space free, from the figures the engine refused it by.
#pragma once

#include <cstdint>
#include <string>

#include "KSVolume.h"

std::string FatTempSpaceText(const _KS_VOLUME& volume, uint64_t targetSectors, bool fat32Asked);
