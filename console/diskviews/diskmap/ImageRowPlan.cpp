/*
 * Turns an image version's volume records into disk map rows. It finds the disk numbers the
 * records carry, the sectors each row shares out and the size each header shows. Each row gets one
 * block per volume of its disk, and BlockWidthRule gives each block its width. Each volume record
 * becomes the console's partition record, with its UTF-16 label turned into terminated UTF-8. The
 * header size is checked against the live disk of the same index from ReadLiveDiskShapes.
 */
#include "ImageRowPlan.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "BlockWidthRule.h"
#include "PartitionRules.h"

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes, and callers have already paired or replaced
// surrogates: U+00C4 gives 0xC0|0x03 and 0x80|0x04, that is C3 84.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool OnImageDisk(const _KS_VOLUME& v, int disk)
{
    return static_cast<int>(v.DiskNumber) == disk;
}

} // namespace

void ImageLabelToName(const char16_t* label, size_t units, char* name, size_t nameSize)
{
    if (nameSize == 0)
        return;
    // Zeroing the whole buffer first terminates the name, since at most nameSize - 1 bytes are
    // copied in.
    std::memset(name, 0, nameSize);
    std::string out;
    for (size_t i = 0; i < units && label[i] != 0; ++i) {
        char32_t c = label[i];
        // A high surrogate followed by a low one within units is one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && label[i + 1] >= 0xDC00 && label[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (label[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        // Each character is encoded on its own so it can be dropped whole: in 128 bytes, 42
        // three-byte characters take 126, and a 43rd would need 129.
        std::string one;
        AppendUtf8(one, c);
        if (out.size() + one.size() > nameSize - 1)
            break; // never half a character
        out += one;
    }
    std::memcpy(name, out.data(), out.size());
}

std::vector<int> ImageRowDisks(const _KS_VOLUME* records, int count)
{
    // The set drops repeats and sorts, so rows come in ascending disk order.
    std::set<int> disks;
    for (int i = 0; i < count; ++i)
        disks.insert(records[i].DiskNumber);
    return std::vector<int>(disks.begin(), disks.end());
}

unsigned long long ImageRowSectors(const _KS_VOLUME* records, int count, int disk)
{
    unsigned long long sum = 0;
    for (int i = 0; i < count; ++i)
        if (OnImageDisk(records[i], disk))
            sum += records[i].TotalSectors;
    return sum;
}

unsigned long long ImageDiskHeaderSectors(const _KS_VOLUME* records, int count, int disk,
                                          const std::vector<LiveDiskShape>& liveDisks)
{
    std::vector<const _KS_VOLUME*> volumes;
    unsigned long long end = 0;
    for (int i = 0; i < count; ++i)
        if (OnImageDisk(records[i], disk)) {
            volumes.push_back(&records[i]);
            // end is the furthest volume end: a volume at 83968 of 98303 sectors ends at 182271.
            end = std::max<unsigned long long>(end, records[i].PartitionStart + records[i].TotalSectors);
        }
    // The live disk of the same number only: another disk with a partition at the same
    // place (sector 2048 is common) is no sign of being the source.
    if (disk >= 0 && static_cast<size_t>(disk) < liveDisks.size()) {
        const LiveDiskShape& live = liveDisks[static_cast<size_t>(disk)];
        // The live disk counts only if it is no smaller than that end and VolumesLieOnDisk accepts
        // its partitions.
        if (live.totalSectors >= end && VolumesLieOnDisk(volumes, live.partitions))
            return live.totalSectors;
    }
    return end;
}

__PARTITION_INFO_CMD ImageVolumeRecord(const _KS_VOLUME& volume)
{
    __PARTITION_INFO_CMD record;
    // Zeroed so any field a volume does not set stays 0.
    std::memset(&record, 0, sizeof(record));
    ImageLabelToName(volume.Label, sizeof(volume.Label) / sizeof(volume.Label[0]), record.VolumeLabel,
                     sizeof(record.VolumeLabel));
    // Letter indexes past 'Z', and 0 (A:, which the backup records for a volume
    // without a letter), mean the volume had none.
    record.DriveLetter =
        volume.DriveLetter >= 1 && volume.DriveLetter < 26 ? static_cast<char>('A' + volume.DriveLetter) : 0;
    record.PartitionType = volume.PartitionType;
    record.Flags = volume.Flags;
    record.SectorCount = volume.TotalSectors;
    record.UsedSectors = volume.UsedSectors;
    record.StartSector = volume.PartitionStart;
    record.FileSystemType = GetFileSysTypeFromVoltype(volume.FileSystem);
    return record;
}

MapRow PlanImageRow(const _KS_VOLUME* records, int count, int disk, int width)
{
    // A first pass counts the disk's volumes and finds the last, so the rule knows how many blocks
    // share the width and which call is the last.
    unsigned long long n = 0;
    int lastIndex = -1;
    for (int i = 0; i < count; ++i)
        if (OnImageDisk(records[i], disk)) {
            ++n;
            lastIndex = i;
        }
    BlockWidthRule rule(width, n, ImageRowSectors(records, count, disk));
    MapRow row;
    for (int i = 0; i < count; ++i) {
        if (!OnImageDisk(records[i], disk))
            continue;
        const long long sectors = static_cast<long long>(records[i].TotalSectors);
        row.push_back({ImageVolumeRecord(records[i]), rule.Next(sectors, i == lastIndex)});
    }
    return row;
}
