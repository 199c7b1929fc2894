/*
 * Checks volume records and run indexes against the format's rules before any of their fields is
 * used. VolumeListFits walks a file's list in order: each record's magic, size and number must
 * match its place, and then VolumeGeometryFits and RunIndexFieldsFit must pass. RunIndexFits
 * checks the bytes read for one volume against that volume's record. IsEarlierCopy and SameVolume
 * compare the copies that two files of a split set keep. Every check only reads its inputs and
 * answers true or false.
 */
#include "RunIndexRules.h"

#include <cstring>

#include "KSVolume.h"
#include "LittleEndian.h"
#include "VolumeGeometry.h"

namespace RunIndexRules {

bool RunIndexFieldsFit(const _KS_VOLUME& volume, uint64_t fileEnd)
{
    const uint32_t raw = volume.RunIndexRawSize;
    if (raw == 0)
        return volume.RunIndexStoredSize == 0;
    // Run indexes are never compressed nor enciphered, and hold no terminator.
    if (raw < KS_RIND_HEAD_SIZE || (raw - KS_RIND_HEAD_SIZE) % KS_RIND_ENTRY_SIZE != 0 ||
        volume.RunIndexStoredSize != raw)
        return false;
    // The offset is tested first, so fileEnd - offset cannot wrap. For example, offset 100, raw 60
    // and fileEnd 150 fail, because 60 is more than the 50 bytes left.
    return volume.RunIndexOffset <= fileEnd && raw <= fileEnd - volume.RunIndexOffset;
}

bool VolumeGeometryFits(const _KS_VOLUME& v)
{
    // A reader holds thousands of sectors at once: sectors are a few KiB at most.
    constexpr uint32_t kLargestSector = 8192;
    if (v.SectorsPerCluster == 0 || v.BytesPerSector == 0 || v.BytesPerSector % 512 != 0 ||
        v.BytesPerSector > kLargestSector)
        return false;
    if ((v.Flags & KS_VOLFLAG_NO_FS_READER) == 0) {
        // FAT12 and FAT16 need root-directory sectors as well as the FAT fields. FAT32 needs
        // RootDirSectors to be 0. NTFS must have none of the four. Any other file system passes.
        const bool all = v.RootDirSectors && v.SectorsPerFat && v.NumberOfFats && v.ReservedSectors;
        const bool fat32 = !v.RootDirSectors && v.SectorsPerFat && v.NumberOfFats && v.ReservedSectors;
        const bool none = !v.RootDirSectors && !v.SectorsPerFat && !v.NumberOfFats && !v.ReservedSectors;
        const bool ok = (v.FileSystem == KS_FS_FAT12 || v.FileSystem == KS_FS_FAT16) ? all
                        : v.FileSystem == KS_FS_FAT32                               ? fat32
                        : v.FileSystem == KS_FS_NTFS                                ? none
                                                                                    : true;
        if (!ok)
            return false;
    }
    // The bitmap has one bit per cluster, rounded up to whole bytes. For example, 17 clusters give
    // (17+7)/8 = 3, so a BitmapSize of 3 or 2 passes.
    const uint64_t bitmap = (VolumeGeometry::ClusterCountRoundedUp(v) + 7) / 8;
    // BitmapSize is widened before one is added, so the sum cannot wrap.
    return v.BitmapSize == bitmap || uint64_t(v.BitmapSize) + 1 == bitmap;
}

bool VolumeListFits(const CofranBuffer<_KS_VOLUME>& list, uint64_t fileEnd)
{
    // An empty list passes.
    for (size_t i = 0; i < list.size(); ++i) {
        const _KS_VOLUME& v = list[i];
        if (v.Magic != KS_VOLUME_MAGIC || v.Size != KS_VOLUME_SIZE || v.VolumeNumber != i ||
            !VolumeGeometryFits(v) || !RunIndexFieldsFit(v, fileEnd))
            return false;
    }
    return true;
}

namespace {
// Whether a block of stored bytes starting at at ends no later than offset. The test at <= offset
// comes first, so offset - at cannot wrap. For example, at 40 and offset 100 allow stored up to
// 60.
bool EndsBefore(uint64_t at, uint32_t stored, uint64_t offset)
{
    return at <= offset && stored <= offset - at;
}
} // namespace

bool RunIndexFits(const unsigned char* run, uint32_t raw, uint64_t offset, const _KS_VOLUME& volume)
{
    if (raw < KS_RIND_HEAD_SIZE || (raw - KS_RIND_HEAD_SIZE) % KS_RIND_ENTRY_SIZE != 0)
        return false;
    _KS_RIND_HEAD head;
    KSRindHeadFromBytes(run, head);
    if (head.Magic != KS_RIND_MAGIC || head.HeadSize != KS_RIND_HEAD_SIZE || head.VolumeNumber != volume.VolumeNumber ||
        head.ChunkKiB != KS_INDEX_CHUNK_KIB || head.Reserved28 != 0 || head.Reserved44 != 0 ||
        head.PreSectors != volume.PreVolumeSectors || (head.PreSectors != 0) != (head.PreStored != 0) ||
        (head.PreSectors != 0 && !EndsBefore(head.PreOffset, head.PreStored, offset)))
        return false;
    // A masked value of 0 means the position is not yet set. Otherwise it must lie on an entry
    // boundary, and it may equal raw, just past the last entry.
    const uint32_t masked = head.FirstMaskedEntry;
    if (masked != 0 && (masked < KS_RIND_HEAD_SIZE || masked > raw || (masked - KS_RIND_HEAD_SIZE) % KS_RIND_ENTRY_SIZE != 0))
        return false;
    // A run index with no entries (raw equal to the head size) skips this loop and passes.
    for (uint32_t at = KS_RIND_HEAD_SIZE; at < raw; at += KS_RIND_ENTRY_SIZE) {
        _KS_RIND_ENTRY entry;
        KSRindEntryFromBytes(run + at, entry);
        if (entry.First == KS_RUN_OPEN_CLUSTER || (entry.Length & KS_RUN_IN_TEMP) != 0 ||
            (entry.Length & KS_RUN_LENGTH_MASK) == 0 || entry.Stored == 0 ||
            !EndsBefore(KSRindEntryOffset(entry), entry.Stored, offset))
            return false;
    }
    return true;
}

bool IsEarlierCopy(const unsigned char* own, uint32_t ownRaw, const unsigned char* last, uint32_t lastRaw)
{
    // The bytes before FirstMaskedEntry must match exactly. That 4-byte field may be 0 in the
    // earlier copy. The remaining ownRaw bytes must equal the start of the last copy, which makes
    // the earlier copy a prefix of it. Testing ownRaw > lastRaw first keeps memcmp within last.
    constexpr size_t kMasked = offsetof(_KS_RIND_HEAD, FirstMaskedEntry);
    if (ownRaw < KS_RIND_HEAD_SIZE || ownRaw > lastRaw || std::memcmp(own, last, kMasked) != 0)
        return false;
    const uint32_t ownMasked = LoadLE32(own + kMasked);
    if (ownMasked != 0 && ownMasked != LoadLE32(last + kMasked))
        return false;
    return std::memcmp(own + kMasked + 4, last + kMasked + 4, ownRaw - kMasked - 4) == 0;
}

bool SameVolume(const _KS_VOLUME& a, const _KS_VOLUME& b)
{
    unsigned char x[KS_VOLUME_SIZE], y[KS_VOLUME_SIZE];
    KSVolumeToBytes(a, x);
    KSVolumeToBytes(b, y);
    // The serialised bytes are compared, so struct padding plays no part. The one byte at the
    // drive letter's offset is skipped, and nothing from Label onward is compared.
    constexpr size_t kLetter = offsetof(_KS_VOLUME, DriveLetter);
    constexpr size_t kLabel = offsetof(_KS_VOLUME, Label);
    return std::memcmp(x, y, kLetter) == 0 && std::memcmp(x + kLetter + 1, y + kLetter + 1, kLabel - kLetter - 1) == 0;
}

} // namespace RunIndexRules
