// The FAT32 information sector (FSInfo) as the volume is: how many clusters are free
// and the first free one, counted from the first table. Every road that writes a
// FAT32 volume (a same-size or grown restore, the FAT copier's resizes and new
// layouts) ends by writing both information sectors, the one the boot sector names
// and its copy beside the boot sector's copy, so that neither keeps a count of the
// volume as it was.
#pragma once

#include <cstdint>
#include <functional>

// Reads or writes count sectors of the volume from its sector first; false on failure.
using FatSectorRead = std::function<bool(unsigned char* buffer, uint64_t first, uint32_t count)>;
using FatSectorWrite = std::function<bool(const unsigned char* data, uint64_t first, uint32_t count)>;

constexpr uint32_t kFsInfoUnknown = 0xFFFFFFFFu;

struct Fat32FreeCount {
    uint32_t freeClusters = 0;
    uint32_t nextFree = kFsInfoUnknown; // the first free cluster, or unknown when none is
};

// Puts the signatures and the counts into an information sector, keeping its other bytes.
void FillFsInfoCounts(unsigned char sector[512], const Fat32FreeCount& count);

enum class FsInfoRewrite { kWritten, kNotFat32, kFailed };

// Rewrites both information sectors of the FAT32 volume whose boot sector is boot
// (as it will be written) from its first table. A volume that is no FAT32 one, or
// whose figures do not add up, is left alone (kNotFat32).
FsInfoRewrite RewriteFat32FsInfo(const unsigned char boot[512], const FatSectorRead& read, const FatSectorWrite& write);
