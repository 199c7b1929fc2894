/*
 * Pulls a volume's figures from its boot sector and, where a file-system reader is built in, from
 * that reader. ReadWithReader opens the disk read-only, has the factory make a reader, and lets it
 * read only through ReadVolumeSectors, which VolumeReach confines to the partition. Writes the
 * reader asks for are answered with success and nothing done. The kind and label come from
 * GetVolumeInfo. Used sectors come from counting the set bits of the reader's cluster bitmap, and
 * only when the volume's figures fit inside the partition.
 */
#include "VolumeFacts.h"

#include "LittleEndian.h"

#if defined(RVD_HAVE_FENLOW) || defined(RVD_HAVE_FERROW)
#include <algorithm>
#include <cstring>
#include <vector>

#include "KSFSSupport.h"
#include "KSResult.h"
#include "VessmarSystem.h"
#endif

void FillFromBootSector(const unsigned char boot[512], FileSystemInfo& info)
{
    switch (info.kind) {
    case FILE_SYSTEM_FAT12:
    case FILE_SYSTEM_FAT16:
        // The serial sits at 39 here, but at 67 for FAT32, whose boot parameter block is longer.
        info.sectorsPerCluster = boot[13];
        info.reservedSectors = LoadLE16(boot + 14);
        info.serial = LoadLE32(boot + 39);
        break;
    case FILE_SYSTEM_FAT32:
        info.sectorsPerCluster = boot[13];
        info.reservedSectors = LoadLE16(boot + 14);
        info.serial = LoadLE32(boot + 67);
        break;
    // For example, a byte of 0xF4 gives 256-244=12, so 4096 bytes or 8 sectors; exponents of 31 or
    // more give 0. NTFS leaves reservedSectors untouched.
    case FILE_SYSTEM_NTFS:
        // Values above 0x80 give the cluster size as a negative power of two, in bytes.
        info.sectorsPerCluster = boot[13] <= 0x80 ? boot[13] : ((256 - boot[13]) < 31 ? (1 << (256 - boot[13])) / 512 : 0);
        info.serial = LoadLE64(boot + 72);
        break;
    // Other kinds leave info as it was.
    default:
        break;
    }
}

#if defined(RVD_HAVE_FENLOW) || defined(RVD_HAVE_FERROW)
namespace {

struct VolumeReach {
    CDiskFile* disk;
    uint64_t start;
    uint64_t count;
};

unsigned long ReadVolumeSectors(void* context, unsigned long long first, unsigned long count, void* buffer)
{
    const VolumeReach* reach = static_cast<const VolumeReach*>(context);
    // The check avoids computing first+count, which could overflow. With count 1000, first 990 and
    // 20 sectors asked, 20 > 10 is refused.
    if (first > reach->count || count > reach->count - first ||
        !reach->disk->Read(reach->start + first, static_cast<unsigned>(count), buffer))
        return KS_RESULT(KS_MODULE_FSSUPPORT, KS_KIND_BAD_ARGUMENT);
    return 0;
}

// The module only looks: metadata that a reader hands out is not written anywhere.
unsigned long IgnoreSectors(void*, unsigned long long, unsigned long, void*, unsigned long) { return 0; }

} // namespace

ReaderFacts ReadWithReader(unsigned long (*factory)(unsigned long, unsigned long, void**), const std::string& path,
                           uint64_t start, uint64_t count)
{
    ReaderFacts facts;
    CDiskFile disk(path, false);
    void* object = nullptr;
    // Facts with read false are returned when the disk did not open or the factory failed or gave
    // no object.
    if (!disk.IsOpen() || KSFailed(factory(1, 4, &object)) || object == nullptr)
        return facts;
    IKSFSSupport* reader = static_cast<IKSFSSupport*>(object);
    VolumeReach reach{&disk, start, count};
    _KS_VOLUME volume;
    std::memset(&volume, 0, sizeof(volume));
    if (KSSucceeded(reader->InitFileSystem(ReadVolumeSectors, IgnoreSectors, &reach)) &&
        KSSucceeded(reader->GetVolumeInfo(&volume))) {
        facts.read = true;
        facts.fileSystem = volume.FileSystem;
        // The label is copied up to its first zero or the end of the array.
        for (size_t i = 0; i < sizeof(volume.Label) / sizeof(volume.Label[0]) && volume.Label[i] != 0; ++i)
            facts.label.push_back(volume.Label[i]);
    }
    // A volume larger than its partition comes from a forged or damaged boot sector:
    // its figures are not believed, and no bitmap is allocated for it.
    if (facts.read && volume.SectorsPerCluster != 0 && volume.BitmapSize != 0 && volume.TotalSectors <= count &&
        volume.BitmapSize <= (count / volume.SectorsPerCluster + 7) / 8 + 1) {
        // The bitmap bound holds one bit per cluster: for 1,000,000 sectors at 8 per cluster, that
        // is 125,000 clusters and at most 15,626 bytes.
        std::vector<unsigned char> bitmap(volume.BitmapSize, 0);
        unsigned long long firstBit = 0;
        // bits goes in as the buffer's capacity. Afterwards the count uses the smallest of bits,
        // the buffer's bits and the whole clusters in TotalSectors, so indexing stays inside the
        // bitmap.
        unsigned long bits = volume.BitmapSize * 8ul;
        if (KSSucceeded(reader->GetBitMap(bitmap.data(), &firstBit, &bits))) {
            const bool fat = volume.FileSystem >= KS_FS_FAT12 && volume.FileSystem <= KS_FS_FAT32;
            // With 32 reserved sectors, 2 FATs of 1000 sectors and no fixed root, the cluster area
            // starts after 2032 sectors; for other kinds it is 0.
            const uint64_t clusterArea = fat ? static_cast<uint64_t>(volume.ReservedSectors) +
                                                   static_cast<uint64_t>(volume.NumberOfFats) * volume.SectorsPerFat +
                                                   volume.RootDirSectors
                                             : 0;
            const uint64_t clusters = std::min<uint64_t>(std::min<uint64_t>(bits, volume.BitmapSize * 8ull),
                                                         volume.TotalSectors / volume.SectorsPerCluster);
            uint64_t inUse = 0;
            for (uint64_t bit = 0; bit < clusters; ++bit)
                inUse += (bitmap[bit / 8] >> (bit % 8)) & 1;
            // For example, 2032 + 5000 clusters in use × 8 = 42,032 sectors.
            facts.usedSectors = clusterArea + inUse * volume.SectorsPerCluster;
        }
    }
    // The reader is released on every path once it was made, whether or not it took the volume.
    reader->Release();
    return facts;
}
#endif
