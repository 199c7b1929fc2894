/*
 * Builds the strings of the clone progress page: sizes, file-system names, the per-partition log
 * block, the From and To summary lines, and the two percent labels. Sizes go through
 * GetFileSizeString and disk names through DiskName, so the wording matches the other pages.
 */
#include "CloneProgressTexts.h"

#include <cstdio>

#include "RecoveryEnv.h"

std::string GetSizeString(uint64_t sectors)
{
    // As the layout page and every other page print a size.
    return GetFileSizeString(static_cast<long long>(sectors * 512));
}

const char* CloneFileSystemName(uint16_t volumeType)
{
    // Any volume type not listed here, such as 5 or 7, prints as Other.
    switch (volumeType) {
    case 1: return "FAT12";
    case 2: return "FAT16";
    case 3: return "FAT32";
    case 4: return "NTFS";
    case 6: return "Unformatted";
    case 8: return "Other(BitLocker Encrypted)";
    default: return "Other";
    }
}

std::string ClonePartitionLogText(int index, uint16_t volumeType, uint64_t sectors)
{
    // snprintf cuts the block short instead of writing past the 256-byte buffer if the text is
    // ever longer.
    char text[256];
    std::snprintf(text, sizeof text,
                  "\n              Partition: %d\n            File system: %s\n                   Size: %s\n", index,
                  CloneFileSystemName(volumeType), GetSizeString(sectors).c_str());
    return text;
}

// The disks named as the disk lists and every other page name them.
std::string CloneSummaryFrom(int sourceDisk)
{
    return "                From : " + DiskName(static_cast<unsigned long long>(sourceDisk)) + "\n";
}

std::string CloneSummaryTo(int targetDisk)
{
    return "                  To : " + DiskName(static_cast<unsigned long long>(targetDisk)) + "\n\n";
}

std::string CloneTotalLabel(uint32_t percent)
{
    return std::string(kCloneTotalFirstText) + std::to_string(percent) + "%";
}

std::string CloneCurrentLabel(uint32_t percent)
{
    return std::string(kCloneCurrentFirstText) + std::to_string(percent) + "%";
}
