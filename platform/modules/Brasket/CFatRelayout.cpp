#include "CFatRelayout.h"

#include <algorithm>
#include <vector>

#include "CScratchVolume.h"
#include "FatDirectoryClusters.h"
#include "FatShapePlan.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kSector = 512;
constexpr uint32_t kFreeUnknown = 0xFFFFFFFF;

uint32_t Entry(const std::vector<unsigned char>& fat, uint64_t cluster, bool fat32)
{
    return fat32 ? LoadLE32(&fat[cluster * 4]) & 0x0FFFFFFF : LoadLE16(&fat[cluster * 2]);
}

void SetEntry(std::vector<unsigned char>& fat, uint64_t cluster, bool fat32, uint32_t value)
{
    if (fat32)
        StoreLE32(&fat[cluster * 4], value & 0x0FFFFFFF);
    else
        StoreLE16(&fat[cluster * 2], static_cast<uint16_t>(value));
}

// Where each old cluster's bytes go in the new data area, counted in old clusters from
// its start: in place, or (packed) the clusters in use one after another in their order.
struct ClusterSlots {
    std::vector<uint32_t> slot; // by old cluster number - 2; empty: in place
    uint32_t pieces = 1;        // new clusters per old one

    uint64_t Slot(uint64_t n) const { return slot.empty() ? n - 2 : slot[n - 2]; }
    // The new number of old cluster n's first piece.
    uint64_t First(uint64_t n) const { return 2 + Slot(n) * pieces; }
};

// The new table: old cluster n becomes the run of pieces from First(n), chained in
// order, the last piece taking the old entry's end mark, bad mark or the first piece
// of the next cluster.
std::vector<unsigned char> RenumberedTable(const std::vector<unsigned char>& old, const FatShape& was,
                                           const FatShape& shape, const ClusterSlots& slots, uint64_t kept)
{
    const bool fat32 = shape.fat32;
    const uint32_t pieces = slots.pieces;
    const uint32_t bad = fat32 ? 0x0FFFFFF7 : 0xFFF7;
    const auto split = [&slots](uint64_t n) { return slots.First(n); };
    std::vector<unsigned char> fat(size_t(shape.fatSectors) * kSector, 0);
    // Entries 0 and 1 hold the media byte and the volume's clean marks.
    std::copy(old.begin(), old.begin() + 2 * was.EntryBytes(), fat.begin());
    for (uint64_t n = 2; n < kept + 2; ++n) {
        const uint32_t e = Entry(old, n, fat32);
        if (e == 0)
            continue;
        const uint64_t first = split(n);
        for (uint32_t j = 0; j + 1 < pieces; ++j)
            SetEntry(fat, first + j, fat32, e == bad ? bad : static_cast<uint32_t>(first + j + 1));
        const bool next = e >= 2 && e < was.Clusters() + 2;
        SetEntry(fat, first + pieces - 1, fat32, next ? static_cast<uint32_t>(split(e)) : e);
    }
    return fat;
}

// A file's last cluster, split, leaves pieces past the file's end: the chain ends at
// the piece that holds its last byte and the rest are free again.
void EndChainsAtFileLengths(std::vector<unsigned char>& fat, const FatShape& shape, uint32_t pieces,
                            const std::vector<FatFileChain>& files)
{
    const bool fat32 = shape.fat32;
    const uint64_t clusterBytes = uint64_t(shape.clusterSectors) * kSector;
    const uint64_t last = shape.Clusters() + 1;
    const auto inVolume = [last](uint64_t c) { return c >= 2 && c <= last; };
    for (const FatFileChain& file : files) {
        const uint64_t need = (uint64_t(file.bytes) + clusterBytes - 1) / clusterBytes;
        if (need == 0 || !inVolume(file.first))
            continue;
        uint64_t at = file.first;
        for (uint64_t n = 1; n < need && inVolume(at); ++n)
            at = Entry(fat, at, fat32);
        if (!inVolume(at))
            continue; // a chain shorter than its file: left as the volume had it
        // Only pieces of the same old cluster are cut off: whatever else the chain
        // holds (on a damaged volume) stays as the volume had it.
        const uint64_t group = (at - 2) / pieces;
        const auto samePiece = [&](uint64_t c) { return inVolume(c) && (c - 2) / pieces == group && c > at; };
        uint64_t tail = Entry(fat, at, fat32);
        if (!samePiece(tail))
            continue;
        SetEntry(fat, at, fat32, fat32 ? 0x0FFFFFFF : 0xFFFF);
        while (samePiece(tail)) {
            const uint64_t next = Entry(fat, tail, fat32);
            SetEntry(fat, tail, fat32, 0);
            tail = next;
        }
    }
}

// The packed places of the clusters in use at the front of the data area, in their
// order (the plan has made sure they fit).
void PlanPacking(const std::vector<unsigned char>& fat, const FatShape& old, ClusterSlots& slots)
{
    slots.slot.assign(old.Clusters(), 0);
    uint64_t next = 0;
    for (uint64_t n = 2; n < old.Clusters() + 2; ++n)
        if (Entry(fat, n, old.fat32) != 0)
            slots.slot[n - 2] = static_cast<uint32_t>(next++);
}

// Packed clusters move to lower or equal sectors, in order: a move never overwrites a
// cluster not yet moved.
bool PackClusters(CScratchVolume& scratch, const FatShape& old, const FatShape& shape,
                  const std::vector<unsigned char>& fat, const ClusterSlots& slots)
{
    std::vector<unsigned char> cluster(size_t(old.clusterSectors) * kSector);
    for (uint64_t n = 2; n < old.Clusters() + 2; ++n) {
        if (Entry(fat, n, old.fat32) == 0)
            continue;
        const uint64_t from = old.DataStart() + (n - 2) * old.clusterSectors;
        const uint64_t to = shape.DataStart() + slots.Slot(n) * old.clusterSectors;
        if (from != to &&
            (!scratch.Read(cluster.data(), from, old.clusterSectors) || !scratch.Write(cluster.data(), to, old.clusterSectors)))
            return false;
    }
    return true;
}

// Clusters in use move from the old data area to the new one; the order keeps a move
// from overwriting a cluster that has not moved yet.
bool MoveClusters(CScratchVolume& scratch, const FatShape& old, const FatShape& shape,
                  const std::vector<unsigned char>& fat, uint64_t kept)
{
    const uint64_t from = old.DataStart();
    const uint64_t to = shape.DataStart();
    if (from == to)
        return true;
    std::vector<unsigned char> cluster(size_t(old.clusterSectors) * kSector);
    for (uint64_t n = 0; n < kept; ++n) {
        const uint64_t index = to > from ? kept - 1 - n : n;
        if (Entry(fat, index + 2, old.fat32) == 0)
            continue;
        const uint64_t offset = index * old.clusterSectors;
        if (!scratch.Read(cluster.data(), from + offset, old.clusterSectors) ||
            !scratch.Write(cluster.data(), to + offset, old.clusterSectors))
            return false;
    }
    return true;
}

// The FAT32 information sector's free count and next-free hint as the new table has them.
bool UpdateInfoSector(CScratchVolume& scratch, const unsigned char* boot, const std::vector<unsigned char>& fat,
                      uint64_t clusters)
{
    uint32_t free = 0;
    for (uint64_t c = 2; c < clusters + 2; ++c)
        free += Entry(fat, c, true) == 0 ? 1 : 0;
    const uint16_t backup = LoadLE16(boot + 50);
    for (const uint32_t at : {uint32_t(LoadLE16(boot + 48)), uint32_t(backup) + 1}) {
        unsigned char info[kSector];
        if (at == 0 || at >= LoadLE16(boot + 14) || (at != LoadLE16(boot + 48) && (backup == 0 || backup == 0xFFFF)))
            continue;
        if (!scratch.Read(info, at, 1))
            return false;
        if (LoadLE32(info) != 0x41615252)
            continue;
        StoreLE32(info + 488, free);
        StoreLE32(info + 492, kFreeUnknown);
        if (!scratch.Write(info, at, 1))
            return false;
    }
    return true;
}
}

CFatRelayout::Outcome CFatRelayout::Resize(CScratchVolume& scratch, uint64_t newSectors)
{
    unsigned char boot[kSector];
    if (!scratch.Read(boot, 0, 1))
        return kFailed;
    FatShape old;
    if (!ReadFatShape(boot, old))
        return kNotFat;
    std::vector<unsigned char> fat(size_t(old.fatSectors) * kSector);
    std::vector<unsigned char> root(size_t(old.rootSectors) * kSector);
    if (!scratch.Read(fat.data(), old.reserved, old.fatSectors) ||
        (!root.empty() && !scratch.Read(root.data(), uint64_t(old.reserved) + uint64_t(old.fats) * old.fatSectors,
                                        old.rootSectors)))
        return kFailed;
    if (fat.size() < (old.Clusters() + 2) * old.EntryBytes())
        return kNotFat;
    uint64_t used = 0, lastUsed = 0;
    for (uint64_t c = 2; c < old.Clusters() + 2; ++c)
        if (Entry(fat, c, old.fat32) != 0) {
            ++used;
            lastUsed = c;
        }
    FatRelayoutPlan plan;
    if (!PlanFatRelayout(old, newSectors, used, lastUsed, plan))
        return kRefused;
    const FatShape& shape = plan.shape;
    ClusterSlots slots;
    slots.pieces = plan.pieces;
    const uint32_t pieces = slots.pieces;
    uint64_t kept = plan.kept;
    const bool packed = plan.packed;
    if (packed) {
        PlanPacking(fat, old, slots);
        kept = old.Clusters();
        if (!PackClusters(scratch, old, shape, fat, slots))
            return kFailed;
    } else if (!MoveClusters(scratch, old, shape, fat, kept)) {
        return kFailed;
    }
    const bool renumbered = pieces > 1 || packed;

    // The new table: the entries of the clusters kept, the rest free.
    if (renumbered) {
        fat = RenumberedTable(fat, old, shape, slots, kept);
    } else {
        fat.resize(size_t(shape.fatSectors) * kSector, 0);
        std::fill(fat.begin() + static_cast<std::ptrdiff_t>((kept + 2) * old.EntryBytes()), fat.end(), 0);
    }
    if (renumbered) {
        // Every directory entry names its file's first cluster by the new numbers.
        const FatDirectoryPlace place{shape.fat32, shape.DataStart(), shape.clusterSectors, shape.Clusters()};
        const uint64_t oldClusters = old.Clusters();
        const auto renumber = [&slots, oldClusters](uint32_t n) -> uint32_t {
            return n >= 2 && n < oldClusters + 2 ? static_cast<uint32_t>(slots.First(n)) : 0;
        };
        const uint32_t rootCluster = shape.fat32 ? renumber(LoadLE32(boot + 44)) : 0;
        std::vector<FatFileChain> files;
        if (!RenumberDirectoryClusters(scratch, place, fat, root, rootCluster, renumber, files))
            return kFailed;
        if (pieces > 1)
            EndChainsAtFileLengths(fat, shape, pieces, files);
        if (shape.fat32)
            StoreLE32(boot + 44, rootCluster);
        boot[13] = static_cast<unsigned char>(shape.clusterSectors);
    }
    for (uint32_t i = 0; i < shape.fats; ++i)
        if (!scratch.Write(fat.data(), uint64_t(shape.reserved) + uint64_t(i) * shape.fatSectors, shape.fatSectors))
            return kFailed;
    if (!root.empty() &&
        !scratch.Write(root.data(), uint64_t(shape.reserved) + uint64_t(shape.fats) * shape.fatSectors, shape.rootSectors))
        return kFailed;

    if (shape.fat32) {
        StoreLE32(boot + 36, shape.fatSectors);
    } else {
        StoreLE16(boot + 22, static_cast<uint16_t>(shape.fatSectors));
    }
    const bool small = !shape.fat32 && newSectors < 0x10000;
    StoreLE16(boot + 19, small ? static_cast<uint16_t>(newSectors) : 0);
    StoreLE32(boot + 32, small ? 0 : static_cast<uint32_t>(newSectors));
    if (!scratch.Write(boot, 0, 1))
        return kFailed;
    if (shape.fat32 && !UpdateInfoSector(scratch, boot, fat, shape.Clusters()))
        return kFailed;
    return kResized;
}
