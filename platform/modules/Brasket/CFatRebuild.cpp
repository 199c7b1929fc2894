#include "CFatRebuild.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "FatFsInfo.h"
#include "FatSourceVolume.h"
#include "FatVolumeSectors.h"
#include "LittleEndian.h"

namespace {
constexpr unsigned kRebuildSector = 512;
constexpr unsigned kRebuildEntry = 32;
constexpr unsigned char kRebuildDeleted = 0xE5;
constexpr unsigned char kRebuildLongName = 0x0F;
constexpr unsigned char kRebuildVolumeLabel = 0x08;
constexpr unsigned char kRebuildDirectory = 0x10;
// A directory holds at most 65,536 entries; a chain longer than that is a damaged
// volume's loop, and so is a tree deeper than any path a volume can name.
constexpr uint64_t kMostDirectoryBytes = 65536 * kRebuildEntry;
constexpr int kDeepestTree = 130;
// Clusters in a row are copied a megabyte at most at a time, and the percent moves on between.
constexpr uint64_t kRunSectors = 2048;
// Where a FAT32 volume laid out anew keeps its information sector and boot sector copy.
constexpr uint16_t kFsInfoSector = 1;
constexpr uint16_t kBackupBootSector = 6;
constexpr uint32_t kFat32Reserved = 32;

bool IsDot(const unsigned char* e) { return e[0] == '.' && e[1] == ' '; }
bool IsDotDot(const unsigned char* e) { return e[0] == '.' && e[1] == '.' && e[2] == ' '; }

// Where one volume's clusters lie.
struct ClusterArea {
    bool fat32 = false;
    uint64_t dataStart = 0;
    uint32_t clusterSectors = 1;
    uint64_t clusters = 0;

    uint64_t Sector(uint64_t cluster) const { return dataStart + (cluster - 2) * clusterSectors; }
    uint64_t Bytes() const { return uint64_t(clusterSectors) * kRebuildSector; }
    bool Holds(uint64_t cluster) const { return cluster >= 2 && cluster < clusters + 2; }
};

// Copies the old volume's tree into new clusters handed out in order from the first.
class TreeCopy {
public:
    TreeCopy(IDevice& from, const FatSourceVolume& volume, IDevice& to, const FatVolumeLayout& layout,
             CClusterCopyCount& count)
        : from_(from), volume_(volume), to_(to), count_(count)
    {
        const FatVolumeShape& v = volume.shape;
        old_ = {v.fat32, v.DataStart(), v.clusterSectors, v.Clusters()};
        const uint64_t system =
            uint64_t(layout.reservedSectors) + uint64_t(v.fatCount) * layout.fatSectors + layout.rootDirSectors;
        new_ = {layout.fat32, system, layout.clusterSectors, (layout.volumeSectors - system) / layout.clusterSectors};
        fat_.assign(size_t(layout.fatSectors) * kRebuildSector, 0);
    }

    // The root and all below it; a FAT16 root stays fixed (root holds its new bytes),
    // a FAT32 one is a chain (rootCluster).
    CFatRebuild::Outcome Copy(std::vector<unsigned char>& root, uint32_t& rootCluster)
    {
        bool done;
        rootCluster = 0;
        if (old_.fat32) {
            done = CopyDirectory(LoadLE32(volume_.boot + 44), 0, 0, true, rootCluster);
        } else if (new_.fat32) {
            std::vector<unsigned char> bytes = volume_.root;
            done = WriteDirectory(bytes, 0, 0, true, rootCluster);
        } else {
            root = volume_.root;
            done = CopyEntries(root, 0, 0, 0, 0);
        }
        if (done)
            return CFatRebuild::kBuilt;
        if (count_.Stopped())
            return CFatRebuild::kCancelled;
        return refused_ ? CFatRebuild::kRefused : CFatRebuild::kFailed;
    }

    std::vector<unsigned char>& Table() { return fat_; }
    const ClusterArea& New() const { return new_; }
    // Clusters handed out.
    uint64_t Taken() const { return next_ - 2; }

private:
    uint32_t EndMark() const { return new_.fat32 ? 0x0FFFFFFF : 0xFFFF; }

    uint32_t OldFirst(const unsigned char* e) const
    {
        return (old_.fat32 ? uint32_t(LoadLE16(e + 20)) << 16 : 0) | LoadLE16(e + 26);
    }

    void SetFirst(unsigned char* e, uint32_t cluster) const
    {
        StoreLE16(e + 26, static_cast<uint16_t>(cluster));
        if (new_.fat32)
            StoreLE16(e + 20, static_cast<uint16_t>(cluster >> 16));
    }

    // The old chain from first: at most limit clusters, up to its end mark or a number
    // that names no cluster.
    std::vector<uint32_t> OldChain(uint32_t first, uint64_t limit) const
    {
        std::vector<uint32_t> chain;
        for (uint32_t at = first; chain.size() < limit && old_.Holds(at);
             at = FatEntry(volume_.fat, at, old_.fat32))
            chain.push_back(at);
        return chain;
    }

    // count clusters in a row, chained and end-marked; 0 when the volume has no room.
    uint32_t Allocate(uint64_t count)
    {
        if (count == 0 || next_ + count > new_.clusters + 2) {
            refused_ = refused_ || count != 0;
            return 0;
        }
        const uint64_t first = next_;
        for (uint64_t i = 0; i < count; ++i)
            SetFatEntry(fat_, first + i, new_.fat32, i + 1 < count ? static_cast<uint32_t>(first + i + 1) : EndMark());
        next_ += count;
        return static_cast<uint32_t>(first);
    }

    // The old clusters' bytes, in order, into count new clusters from first, read
    // straight from the source volume: clusters in a row are copied together.
    bool CopyClusters(const std::vector<uint32_t>& chain, uint32_t first, uint64_t count)
    {
        const uint64_t room = count * new_.clusterSectors;
        uint64_t done = 0;
        for (size_t i = 0; i < chain.size() && done < room;) {
            size_t run = 1;
            while (i + run < chain.size() && chain[i + run] == chain[i] + run && run * old_.clusterSectors < kRunSectors)
                ++run;
            const uint64_t n = std::min<uint64_t>(run * old_.clusterSectors, room - done);
            if (!CopyVolumeSectors(from_, old_.Sector(chain[i]), to_, new_.Sector(first) + done, n) || !count_.Add(run))
                return false;
            done += n;
            i += run;
        }
        return true;
    }

    bool CopyFile(unsigned char* entry, uint32_t oldFirst)
    {
        const uint64_t size = LoadLE32(entry + 28);
        const std::vector<uint32_t> chain = OldChain(oldFirst, (size + old_.Bytes() - 1) / old_.Bytes());
        const uint64_t bytes = std::min<uint64_t>(size, chain.size() * old_.Bytes());
        const uint64_t count = (bytes + new_.Bytes() - 1) / new_.Bytes();
        const uint32_t first = Allocate(count);
        if (count != 0 && first == 0)
            return false;
        SetFirst(entry, first);
        return count == 0 || CopyClusters(chain, first, count);
    }

    // The old directory at oldFirst, whose parent now starts at parent (0: the root).
    bool CopyDirectory(uint32_t oldFirst, uint32_t parent, int depth, bool root, uint32_t& newFirst)
    {
        const auto copied = copied_.find(oldFirst);
        if (copied != copied_.end()) {
            newFirst = copied->second;
            return true;
        }
        if (depth > kDeepestTree) {
            refused_ = true;
            return false;
        }
        const std::vector<uint32_t> chain = OldChain(oldFirst, kMostDirectoryBytes / old_.Bytes() + 1);
        std::vector<unsigned char> bytes(chain.size() * old_.Bytes());
        for (size_t i = 0; i < chain.size(); ++i)
            if (!ReadVolumeSectors(from_, &bytes[i * old_.Bytes()], old_.Sector(chain[i]), old_.clusterSectors))
                return false;
        if (!count_.Add(chain.size()))
            return false;
        return WriteDirectory(bytes, parent, depth, root, newFirst, oldFirst);
    }

    // A directory's bytes into new clusters, its entries renumbered.
    bool WriteDirectory(std::vector<unsigned char>& bytes, uint32_t parent, int depth, bool root, uint32_t& newFirst,
                        uint32_t oldFirst = 0)
    {
        const uint64_t count = std::max<uint64_t>(1, (bytes.size() + new_.Bytes() - 1) / new_.Bytes());
        newFirst = Allocate(count);
        if (newFirst == 0)
            return false;
        if (oldFirst != 0)
            copied_[oldFirst] = newFirst;
        bytes.resize(count * new_.Bytes(), 0);
        // Below the root, ".." names the root as cluster 0.
        if (!CopyEntries(bytes, newFirst, parent, root ? 0 : newFirst, depth))
            return false;
        return WriteVolumeSectors(to_, bytes.data(), new_.Sector(newFirst), count * new_.clusterSectors);
    }

    bool CopyEntries(std::vector<unsigned char>& bytes, uint32_t self, uint32_t parent, uint32_t childrenParent,
                     int depth)
    {
        for (size_t at = 0; at + kRebuildEntry <= bytes.size(); at += kRebuildEntry) {
            unsigned char* e = &bytes[at];
            if (e[0] == 0)
                break;
            if (e[0] == kRebuildDeleted || e[11] == kRebuildLongName)
                continue;
            if (IsDotDot(e)) {
                SetFirst(e, parent);
                continue;
            }
            if (IsDot(e)) {
                SetFirst(e, self);
                continue;
            }
            const uint32_t old = OldFirst(e);
            if (old == 0 || ((e[11] & kRebuildVolumeLabel) != 0 && (e[11] & kRebuildDirectory) == 0))
                continue;
            if ((e[11] & kRebuildDirectory) != 0) {
                uint32_t first = 0;
                if (!CopyDirectory(old, childrenParent, depth + 1, false, first))
                    return false;
                SetFirst(e, first);
            } else if (!CopyFile(e, old)) {
                return false;
            }
        }
        return true;
    }

    IDevice& from_;
    const FatSourceVolume& volume_;
    IDevice& to_;
    CClusterCopyCount& count_;
    ClusterArea old_, new_;
    std::vector<unsigned char> fat_;
    uint64_t next_ = 2;
    bool refused_ = false;
    std::map<uint32_t, uint32_t> copied_; // directories, old first cluster to new
};

// A FAT32 boot sector for a FAT16 volume laid out anew: the FAT16 one's name, media
// byte, geometry, drive number, serial number and label; boot code that hands the
// start to the next device (the FAT16 code cannot load from FAT32).
void Fat32BootFrom(const unsigned char* old, unsigned char* boot)
{
    std::memset(boot, 0, kRebuildSector);
    const unsigned char jump[] = {0xEB, 0x58, 0x90};
    std::memcpy(boot, jump, sizeof jump);
    std::memcpy(boot + 3, old + 3, 8);
    std::memcpy(boot + 11, old + 11, 2);
    StoreLE16(boot + 14, kFat32Reserved);
    boot[16] = old[16];
    boot[21] = old[21];
    std::memcpy(boot + 24, old + 24, 8); // geometry and hidden sectors
    StoreLE16(boot + 48, kFsInfoSector);
    StoreLE16(boot + 50, kBackupBootSector);
    boot[64] = old[36];
    boot[66] = 0x29;
    if (old[38] == 0x29) {
        std::memcpy(boot + 67, old + 39, 4);
        std::memcpy(boot + 71, old + 43, 11);
    } else {
        std::memcpy(boot + 71, "NO NAME    ", 11);
    }
    std::memcpy(boot + 82, "FAT32   ", 8);
    const unsigned char code[] = {0xCD, 0x18, 0xEB, 0xFE}; // int 18h, then wait
    std::memcpy(boot + 90, code, sizeof code);
    boot[510] = 0x55;
    boot[511] = 0xAA;
}

void FillFsInfo(unsigned char* info, uint32_t free, uint32_t nextFree)
{
    std::memset(info, 0, kRebuildSector);
    Fat32FreeCount count;
    count.freeClusters = free;
    count.nextFree = nextFree;
    FillFsInfoCounts(info, count);
}

// The new volume's system area: reserved sectors, tables, fixed root directory.
bool WriteSystemArea(IDevice& from, const FatSourceVolume& volume, IDevice& to,
                     const FatVolumeLayout& layout, TreeCopy& copy, const std::vector<unsigned char>& root,
                     uint32_t rootCluster)
{
    const FatVolumeShape& old = volume.shape;
    const bool converted = layout.fat32 != old.fat32;
    unsigned char boot[kRebuildSector];
    if (converted) {
        // The partition's old bytes in the new reserved sectors are no part of the volume.
        const std::vector<unsigned char> zeros(size_t(layout.reservedSectors) * kRebuildSector, 0);
        if (!WriteVolumeSectors(to, zeros.data(), 0, layout.reservedSectors))
            return false;
        Fat32BootFrom(volume.boot, boot);
    } else {
        // The same type keeps its reserved area (boot code, information sector, copies).
        if (!CopyVolumeSectors(from, 0, to, 0, old.reservedSectors))
            return false;
        std::memcpy(boot, volume.boot, kRebuildSector);
    }
    boot[13] = static_cast<unsigned char>(layout.clusterSectors);
    const uint64_t length = layout.volumeSectors;
    const bool small = !layout.fat32 && length < 0x10000;
    StoreLE16(boot + 19, small ? static_cast<uint16_t>(length) : 0);
    StoreLE32(boot + 32, small ? 0 : static_cast<uint32_t>(length));
    if (layout.fat32) {
        StoreLE32(boot + 36, layout.fatSectors);
        StoreLE32(boot + 44, rootCluster);
    } else {
        StoreLE16(boot + 22, static_cast<uint16_t>(layout.fatSectors));
    }

    std::vector<unsigned char>& fat = copy.Table();
    if (converted) {
        SetFatEntry(fat, 0, true, 0x0FFFFF00u | boot[21]);
        SetFatEntry(fat, 1, true, 0x0FFFFFFF);
    } else {
        std::copy(volume.fat.begin(), volume.fat.begin() + (old.fat32 ? 8 : 4), fat.begin());
    }
    for (uint32_t i = 0; i < old.fatCount; ++i)
        if (!WriteVolumeSectors(to, fat.data(), uint64_t(layout.reservedSectors) + uint64_t(i) * layout.fatSectors,
                                layout.fatSectors))
            return false;
    if (!layout.fat32 && !root.empty() &&
        !WriteVolumeSectors(to, root.data(), uint64_t(layout.reservedSectors) + uint64_t(old.fatCount) * layout.fatSectors,
                            layout.rootDirSectors))
        return false;

    if (!WriteVolumeSectors(to, boot, 0, 1))
        return false;
    if (!layout.fat32)
        return true;
    const uint16_t infoAt = LoadLE16(boot + 48);
    const uint16_t backup = LoadLE16(boot + 50);
    unsigned char info[kRebuildSector];
    const uint64_t free = copy.New().clusters - copy.Taken();
    FillFsInfo(info, static_cast<uint32_t>(free), static_cast<uint32_t>(copy.Taken() + 2));
    if (infoAt != 0 && infoAt < layout.reservedSectors && !WriteVolumeSectors(to, info, infoAt, 1))
        return false;
    if (backup != 0 && backup != 0xFFFF && backup + 1u < layout.reservedSectors &&
        (!WriteVolumeSectors(to, boot, backup, 1) || (infoAt != 0 && !WriteVolumeSectors(to, info, backup + 1u, 1))))
        return false;
    return true;
}
}

CFatRebuild::Outcome CFatRebuild::Build(IDevice& from, const FatSourceVolume& volume, IDevice& to,
                                        const FatVolumeLayout& layout, IScratchWatch* watch)
{
    if (!layout.fits || layout.clusterSectors == 0 || (volume.shape.fat32 && !layout.fat32))
        return kRefused;
    CClusterCopyCount count(watch, volume.shape.usedClusters);
    TreeCopy copy(from, volume, to, layout, count);
    std::vector<unsigned char> root;
    uint32_t rootCluster = 0;
    const Outcome copied = copy.Copy(root, rootCluster);
    if (copied != kBuilt)
        return copied;
    return WriteSystemArea(from, volume, to, layout, copy, root, rootCluster) ? kBuilt : kFailed;
}
