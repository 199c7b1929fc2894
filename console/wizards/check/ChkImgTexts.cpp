/*
 * Builds the texts the check-image wizard shows: a file-system name taken from the engine's number
 * or, failing that, from the partition type, a drive letter, and the summary and per-volume blocks
 * as lists of pieces, each flagged for emphasis. Summary and VolumeBlock assemble their pieces
 * through the private Add and Size helpers and reuse the shared restore display texts for the
 * path, label and size. CopyPath and CutToBytes bound text for fixed-size fields. The first
 * refuses text that does not fit, and the second trims at a UTF-8 character boundary.
 */
#include "ChkImgTexts.h"

#include <cstring>

#include "RecoveryEnv.h"
#include "RestoreDisplayTexts.h"

namespace ChkImgTexts {

const char* GetVolumeType(unsigned fileSystem, unsigned partitionType)
{
    switch (fileSystem) {
    case 1: return "FAT12";
    case 2: return "FAT16";
    case 3: return "FAT32";
    case 4: return "NTFS";
    case 5: return "EXT2";
    case 6: return "EXT3";
    case 7: return "Other";
    case 8: return "Other(BitLocker Encrypted)";
    case 9: return "Other";
    default: break;
    }
    // The ids of the partition kinds a file system can be made on.
    const unsigned formattable = 0x58F2;
    // Bit n of the mask stands for partition type n. Types 15 and up are rejected before the
    // shift, so they come out as Other.
    return partitionType < 15 && (formattable >> partitionType & 1) != 0 ? "Unformatted" : "Other";
}

char VolumeLetter(const _KS_VOLUME& v)
{
    // The backup records 0 (A:) for a volume without a letter, and A: is never a hard
    // disk volume's letter: such volumes show "*", as the volume lists show them.
    return v.DriveLetter >= 1 && v.DriveLetter <= 25 ? static_cast<char>('A' + v.DriveLetter) : '*';
}

namespace {

std::string Size(const _KS_VOLUME& v)
{
    return RestoreDisplayTexts::SizeOfSectors(v.TotalSectors);
}

void Add(SummaryText& text, const std::string& piece, bool emphasis = false)
{
    text.push_back({piece, emphasis});
}

} // namespace

SummaryText Summary(const char* imagePath, const std::vector<_KS_VOLUME*>& volumes)
{
    SummaryText t;
    Add(t, "\n  Summary\n", true);
    Add(t, "       From file: " + RestoreDisplayTexts::ImagePath(imagePath) + "\n");
    Add(t, "\n");
    Add(t, "  Check image", true);
    // Null entries are skipped, so the summary lists only the volumes that are present.
    for (const _KS_VOLUME* v : volumes) {
        if (v == nullptr)
            continue;
        Add(t, "\n");
        Add(t, std::string("   Drive letter: ") + VolumeLetter(*v));
        Add(t, "\n");
        Add(t, std::string("    File system: ") + GetVolumeType(v->FileSystem, v->PartitionType));
        Add(t, "\n");
        Add(t, "   Volume label: " + RestoreDisplayTexts::VolumeLabel(*v));
        Add(t, "\n");
        Add(t, "           Size: " + Size(*v));
        Add(t, " ");
        Add(t, "\n");
    }
    return t;
}

SummaryText ProgressHeading()
{
    return {{"\n  Summary\n", true}};
}

SummaryText VolumeBlock(const char* imagePath, const _KS_VOLUME& v)
{
    SummaryText t;
    Add(t, "      From file: " + RestoreDisplayTexts::ImagePath(imagePath) + "\n");
    Add(t, "\n  Checking image", true);
    Add(t, "\n");
    Add(t, "     Hard disk: " + DiskName(v.DiskNumber));
    Add(t, "\n");
    Add(t, std::string("  Drive letter: ") + VolumeLetter(v));
    Add(t, "\n");
    Add(t, "  Volume label: " + RestoreDisplayTexts::VolumeLabel(v));
    Add(t, "\n");
    Add(t, std::string("   File system: ") + GetVolumeType(v.FileSystem, v.PartitionType));
    Add(t, "\n");
    Add(t, "          Size: " + Size(v));
    Add(t, " ");
    Add(t, "\n");
    return t;
}

bool CopyPath(const std::string& path, char* field, size_t capacity)
{
    // The test is >= because the terminating NUL needs a byte too: capacity 4 takes "abc" but
    // refuses "abcd". On refusal the field is left untouched.
    if (capacity == 0 || path.size() >= capacity)
        return false;
    std::memcpy(field, path.c_str(), path.size() + 1);
    return true;
}

std::string CutToBytes(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[cut] is in range because cut < size here. For "aé" (61 C3 A9) with maxBytes 2, text[2]
    // is a continuation byte, so cut backs up to 1 and the result is "a".
    size_t cut = maxBytes;
    // Back up over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

} // namespace ChkImgTexts
