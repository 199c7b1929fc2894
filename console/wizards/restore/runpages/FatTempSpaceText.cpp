/*
 * Builds the text shown under a FAT restore refused for lack of temporary space: the staging
 * folder, the megabytes needed there for this volume and target size, and the megabytes free there
 * now.
 */
#include "FatTempSpaceText.h"

#include <cstdio>

#include "FatStagingSpace.h"

namespace {
// Whole megabytes, rounded up: a figure that is never less than the space meant.
unsigned long long MegabytesUp(uint64_t bytes) { return (bytes + (1u << 20) - 1) >> 20; }
}

std::string FatTempSpaceText(const _KS_VOLUME& volume, uint64_t targetSectors, bool fat32Asked)
{
    const std::string folder = FatStagingFolder();
    const uint64_t needed = FatStagingBytes(FatVolumeShapeOf(volume), targetSectors, fat32Asked);
    char text[512];
    // The need is rounded up and the free space down. For example, 1 byte needed shows as 1 MB,
    // and 1.9 MB free shows as 1 MB.
    std::snprintf(text, sizeof text, "Temporary folder: %s\nSpace needed there: %llu MB; free now: %llu MB.",
                  folder.c_str(), MegabytesUp(needed),
                  static_cast<unsigned long long>(FreeBytesOfFolder(folder) >> 20));
    return text;
}
