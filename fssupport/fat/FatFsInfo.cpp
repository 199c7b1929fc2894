#include "FatFsInfo.h"

#include <algorithm>
#include <vector>

#include "LittleEndian.h"

namespace {
constexpr uint64_t kSectorBytes = 512;
constexpr uint32_t kLeadSignature = 0x41615252;
constexpr uint32_t kStructSignature = 0x61417272;
constexpr uint32_t kTrailSignature = 0xAA550000;
constexpr uint32_t kEntryMask = 0x0FFFFFFF;
constexpr uint32_t kFsInfoPieceSectors = 2048; // the table is read 1 MiB at a time

bool Fat32Boot(const unsigned char* boot)
{
    return LoadLE16(boot + 11) == kSectorBytes && boot[13] != 0 && LoadLE16(boot + 14) != 0 && boot[16] != 0 &&
           LoadLE16(boot + 17) == 0 && LoadLE16(boot + 22) == 0 && LoadLE32(boot + 36) != 0 &&
           LoadLE32(boot + 32) != 0;
}

// Adds the free entries among `entries` table entries from entry firstEntry (clusters
// 2 .. clusters + 1 count) to count.
void CountFree(const unsigned char* entry, uint64_t firstEntry, uint64_t entries, uint64_t clusters,
               Fat32FreeCount& count)
{
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t cluster = firstEntry + i;
        if (cluster < 2 || cluster >= clusters + 2 || (LoadLE32(entry + i * 4) & kEntryMask) != 0)
            continue;
        if (count.nextFree == kFsInfoUnknown)
            count.nextFree = static_cast<uint32_t>(cluster);
        ++count.freeClusters;
    }
}

// Whether a next-free hint names a cluster of the volume, or none.
bool ValidHint(uint32_t hint, uint64_t clusters)
{
    return hint == kFsInfoUnknown || (hint >= 2 && hint < clusters + 2);
}

// Whether an information sector may live at sector `at` of the reserved area.
bool InReserved(uint32_t at, uint32_t reserved)
{
    return at != 0 && at != 0xFFFF && at < reserved;
}
} // namespace

void FillFsInfoCounts(unsigned char sector[512], const Fat32FreeCount& count)
{
    StoreLE32(sector, kLeadSignature);
    StoreLE32(sector + 484, kStructSignature);
    StoreLE32(sector + 488, count.freeClusters);
    StoreLE32(sector + 492, count.nextFree);
    StoreLE32(sector + 508, kTrailSignature);
}

FsInfoRewrite RewriteFat32FsInfo(const unsigned char boot[512], const FatSectorRead& read, const FatSectorWrite& write)
{
    if (!Fat32Boot(boot))
        return FsInfoRewrite::kNotFat32;
    const uint32_t reserved = LoadLE16(boot + 14);
    const uint32_t fatSectors = LoadLE32(boot + 36);
    const uint64_t dataStart = uint64_t(reserved) + uint64_t(boot[16]) * fatSectors;
    const uint64_t total = LoadLE32(boot + 32);
    if (total <= dataStart)
        return FsInfoRewrite::kNotFat32;
    const uint64_t clusters = (total - dataStart) / boot[13];

    Fat32FreeCount count;
    std::vector<unsigned char> piece(size_t(kFsInfoPieceSectors) * kSectorBytes);
    const uint64_t tableSectors = std::min<uint64_t>(fatSectors, ((clusters + 2) * 4 + kSectorBytes - 1) / kSectorBytes);
    for (uint64_t done = 0; done < tableSectors; done += kFsInfoPieceSectors) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kFsInfoPieceSectors, tableSectors - done));
        if (!read(piece.data(), reserved + done, n))
            return FsInfoRewrite::kFailed;
        // The piece's entries: cluster numbers from done x 128.
        CountFree(piece.data(), done * (kSectorBytes / 4), uint64_t(n) * (kSectorBytes / 4), clusters, count);
    }

    const uint32_t infoAt = LoadLE16(boot + 48);
    const uint32_t backup = LoadLE16(boot + 50);
    unsigned char sector[512];
    for (const uint32_t at : {infoAt, InReserved(backup, reserved) && InReserved(infoAt, reserved) ? backup + infoAt : 0u}) {
        if (!InReserved(at, reserved))
            continue;
        if (!read(sector, at, 1))
            return FsInfoRewrite::kFailed;
        // A hint that still names a cluster of the volume is only where a search
        // starts: kept, so that a sector already true of the volume is left as it
        // was and a same-size restore stays the volume backed up, byte for byte.
        Fat32FreeCount wanted = count;
        const uint32_t hint = LoadLE32(sector + 492);
        if (LoadLE32(sector) == kLeadSignature && ValidHint(hint, clusters))
            wanted.nextFree = hint;
        unsigned char rewritten[512];
        std::copy(sector, sector + 512, rewritten);
        FillFsInfoCounts(rewritten, wanted);
        if (std::equal(sector, sector + 512, rewritten))
            continue;
        if (!write(rewritten, at, 1))
            return FsInfoRewrite::kFailed;
    }
    return FsInfoRewrite::kWritten;
}
