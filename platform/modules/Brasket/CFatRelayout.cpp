#include "CFatRelayout.h"

#include <algorithm>
#include <vector>

#include "CFatRebuild.h"
#include "FatDirectoryClusters.h"
#include "FatSourceVolume.h"
#include "FatVolumeFit.h"
#include "FatVolumeSectors.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kSector = 512;
constexpr uint32_t kFreeUnknown = 0xFFFFFFFF;
constexpr uint64_t kRelayoutRunSectors = 2048; // 1 MiB

// The volume's figures as the copier's plan takes them.
using FatShape = FatVolumeShape;

uint32_t EntryBytes(const FatShape& shape) { return shape.fat32 ? 4 : 2; }

// The shape the FAT copier's plan gives the volume on newSectors, wherever its
// clusters in use lie; false where the plan does not fit or lays the volume out anew.
bool PlanNewShape(const FatShape& old, uint64_t newSectors, FatShape& shape)
{
    const FatVolumeLayout layout = PlanFatVolumeLayout(old, newSectors);
    if (!layout.fits || layout.laidAnew)
        return false;
    shape = old;
    shape.clusterSectors = layout.clusterSectors;
    shape.fatSectors = layout.fatSectors;
    shape.totalSectors = layout.volumeSectors;
    return true;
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
    std::copy(old.begin(), old.begin() + 2 * EntryBytes(was), fat.begin());
    for (uint64_t n = 2; n < kept + 2; ++n) {
        const uint32_t e = FatEntry(old, n, fat32);
        if (e == 0)
            continue;
        const uint64_t first = split(n);
        for (uint32_t j = 0; j + 1 < pieces; ++j)
            SetFatEntry(fat, first + j, fat32, e == bad ? bad : static_cast<uint32_t>(first + j + 1));
        const bool next = e >= 2 && e < was.Clusters() + 2;
        SetFatEntry(fat, first + pieces - 1, fat32, next ? static_cast<uint32_t>(split(e)) : e);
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
            at = FatEntry(fat, at, fat32);
        if (!inVolume(at))
            continue; // a chain shorter than its file: left as the volume had it
        // Only pieces of the same old cluster are cut off: whatever else the chain
        // holds (on a damaged volume) stays as the volume had it.
        const uint64_t group = (at - 2) / pieces;
        const auto samePiece = [&](uint64_t c) { return inVolume(c) && (c - 2) / pieces == group && c > at; };
        uint64_t tail = FatEntry(fat, at, fat32);
        if (!samePiece(tail))
            continue;
        SetFatEntry(fat, at, fat32, fat32 ? 0x0FFFFFFF : 0xFFFF);
        while (samePiece(tail)) {
            const uint64_t next = FatEntry(fat, tail, fat32);
            SetFatEntry(fat, tail, fat32, 0);
            tail = next;
        }
    }
}

// Packs the clusters in use at the front of the data area, keeping their order, when one
// lies past the clusters the new length keeps: false when they do not all fit.
bool PlanPacking(const std::vector<unsigned char>& fat, const FatShape& old, const FatShape& shape,
                 ClusterSlots& slots)
{
    slots.slot.assign(old.Clusters(), 0);
    uint64_t next = 0;
    for (uint64_t n = 2; n < old.Clusters() + 2; ++n)
        if (FatEntry(fat, n, old.fat32) != 0)
            slots.slot[n - 2] = static_cast<uint32_t>(next++);
    return next * slots.pieces <= shape.Clusters();
}

// Every cluster in use goes from its place on the source volume to its slot in the
// new data area on the target: clusters in a row whose slots are in a row as well are
// copied together, a megabyte at most, and counted as they go.
bool CopyClusters(IDevice& from, IDevice& to, const FatShape& old, const FatShape& shape,
                  const std::vector<unsigned char>& fat, const ClusterSlots& slots, CClusterCopyCount& count)
{
    const uint64_t last = old.Clusters() + 2;
    const auto used = [&](uint64_t n) { return FatEntry(fat, n, old.fat32) != 0; };
    for (uint64_t n = 2; n < last;) {
        if (!used(n)) {
            ++n;
            continue;
        }
        uint64_t run = 1;
        while (n + run < last && run * old.clusterSectors < kRelayoutRunSectors && used(n + run) &&
               slots.Slot(n + run) == slots.Slot(n) + run)
            ++run;
        if (!CopyVolumeSectors(from, old.DataStart() + (n - 2) * old.clusterSectors, to,
                               shape.DataStart() + slots.Slot(n) * old.clusterSectors, run * old.clusterSectors) ||
            !count.Add(run))
            return false;
        n += run;
    }
    return true;
}

// The FAT32 information sector's free count and next-free hint as the new table has them.
bool UpdateInfoSector(IDevice& volume, const unsigned char* boot, const std::vector<unsigned char>& fat,
                      uint64_t clusters)
{
    uint32_t free = 0;
    for (uint64_t c = 2; c < clusters + 2; ++c)
        free += FatEntry(fat, c, true) == 0 ? 1 : 0;
    const uint16_t backup = LoadLE16(boot + 50);
    for (const uint32_t at : {uint32_t(LoadLE16(boot + 48)), uint32_t(backup) + 1}) {
        unsigned char info[kSector];
        if (at == 0 || at >= LoadLE16(boot + 14) || (at != LoadLE16(boot + 48) && (backup == 0 || backup == 0xFFFF)))
            continue;
        if (!ReadVolumeSectors(volume, info, at, 1))
            return false;
        if (LoadLE32(info) != 0x41615252)
            continue;
        StoreLE32(info + 488, free);
        StoreLE32(info + 492, kFreeUnknown);
        if (!WriteVolumeSectors(volume, info, at, 1))
            return false;
    }
    return true;
}
}

CFatRelayout::Outcome CFatRelayout::Lay(IDevice& from, IDevice& to, uint64_t newSectors, bool fat32Asked,
                                        IScratchWatch* watch)
{
    FatSourceVolume volume;
    const FatSourceLoad load = LoadFatSourceVolume(from, volume);
    if (load != FatSourceLoad::kLoaded)
        return load == FatSourceLoad::kNotFat ? kNotFat : kFailed;
    const FatVolumeLayout plan = PlanFatVolumeLayout(volume.shape, newSectors, fat32Asked);
    if (plan.fits && plan.laidAnew) {
        // Another type or larger clusters: the files go one by one into the new volume.
        switch (CFatRebuild::Build(from, volume, to, plan, watch)) {
        case CFatRebuild::kBuilt:
            return kResized;
        case CFatRebuild::kRefused:
            return kRefused;
        case CFatRebuild::kCancelled:
            return kCancelled;
        default:
            return kFailed;
        }
    }
    unsigned char* boot = volume.boot;
    const FatShape old = volume.shape;
    std::vector<unsigned char>& fat = volume.fat;
    std::vector<unsigned char>& root = volume.root;
    FatShape shape;
    if (!PlanNewShape(old, newSectors, shape))
        return kRefused;
    ClusterSlots slots;
    slots.pieces = old.clusterSectors / shape.clusterSectors;
    const uint32_t pieces = slots.pieces;
    // The old clusters whose every piece lies within the new length.
    uint64_t kept = std::min(old.Clusters(), shape.Clusters() / pieces);
    bool packed = false;
    for (uint64_t c = kept + 2; c < old.Clusters() + 2 && !packed; ++c)
        packed = FatEntry(fat, c, old.fat32) != 0;
    if (packed) {
        if (!PlanPacking(fat, old, shape, slots))
            return kRefused;
        kept = old.Clusters();
    }
    // The reserved sectors (boot sector, information sector, copies) as they are, then
    // the clusters in use at their new places.
    CClusterCopyCount count(watch, old.usedClusters);
    if (!CopyVolumeSectors(from, 0, to, 0, old.reservedSectors) || !CopyClusters(from, to, old, shape, fat, slots, count))
        return count.Stopped() ? kCancelled : kFailed;
    const bool renumbered = pieces > 1 || packed;

    // The new table: the entries of the clusters kept, the rest free.
    if (renumbered) {
        fat = RenumberedTable(fat, old, shape, slots, kept);
    } else {
        fat.resize(size_t(shape.fatSectors) * kSector, 0);
        std::fill(fat.begin() + static_cast<std::ptrdiff_t>((kept + 2) * EntryBytes(old)), fat.end(), 0);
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
        if (!RenumberDirectoryClusters(to, place, fat, root, rootCluster, renumber, files))
            return kFailed;
        if (pieces > 1)
            EndChainsAtFileLengths(fat, shape, pieces, files);
        if (shape.fat32)
            StoreLE32(boot + 44, rootCluster);
        boot[13] = static_cast<unsigned char>(shape.clusterSectors);
    }
    for (uint32_t i = 0; i < shape.fatCount; ++i)
        if (!WriteVolumeSectors(to, fat.data(), uint64_t(shape.reservedSectors) + uint64_t(i) * shape.fatSectors,
                                shape.fatSectors))
            return kFailed;
    if (!root.empty() &&
        !WriteVolumeSectors(to, root.data(), uint64_t(shape.reservedSectors) + uint64_t(shape.fatCount) * shape.fatSectors,
                            shape.rootDirSectors))
        return kFailed;

    if (shape.fat32) {
        StoreLE32(boot + 36, shape.fatSectors);
    } else {
        StoreLE16(boot + 22, static_cast<uint16_t>(shape.fatSectors));
    }
    const uint64_t length = shape.totalSectors;
    const bool small = !shape.fat32 && length < 0x10000;
    StoreLE16(boot + 19, small ? static_cast<uint16_t>(length) : 0);
    StoreLE32(boot + 32, small ? 0 : static_cast<uint32_t>(length));
    if (!WriteVolumeSectors(to, boot, 0, 1))
        return kFailed;
    if (shape.fat32 && !UpdateInfoSector(to, boot, fat, shape.Clusters()))
        return kFailed;
    return kResized;
}
