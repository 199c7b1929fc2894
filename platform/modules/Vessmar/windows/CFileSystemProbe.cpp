// On Windows a partition's file system is what the system's own readers take it for:
// the FAT reader (Fenlow) or the NTFS reader (Ferrow), with its label and used sectors,
// and the cluster figures and serial number from the boot sector.
#include "CFileSystemProbe.h"

#include <windows.h>

#include <cstring>

#include "KSFSSupport.h"
#include "KSVolume.h"
#include "MbrPartitionRecord.h"
#include "VessmarSystem.h"
#include "VolumeFacts.h"

namespace {

enumFILE_SYSTEM_TYPE KindOf(unsigned readerKind)
{
    switch (readerKind) {
    case KS_FS_FAT12:
        return FILE_SYSTEM_FAT12;
    case KS_FS_FAT16:
        return FILE_SYSTEM_FAT16;
    case KS_FS_FAT32:
        return FILE_SYSTEM_FAT32;
    case KS_FS_NTFS:
        return FILE_SYSTEM_NTFS;
    default:
        return FILE_SYSTEM_OTHER;
    }
}

std::string Utf8Of(const std::u16string& text)
{
    if (text.empty())
        return std::string();
    const std::wstring wide(text.begin(), text.end());
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), static_cast<int>(wide.size()), &out[0], size, nullptr, nullptr);
    return out;
}

} // namespace

FileSystemInfo CFileSystemProbe::Probe(const std::string& path, uint64_t start, uint64_t count)
{
    FileSystemInfo info;
    info.usedSectors = count;
    unsigned char boot[512];
    if (count == 0 || !CDiskFile(path, false).Read(start, 1, boot))
        return info;
    info.hasBootRecord = HasBootSignature(boot);
    // The NTFS boot sector names its file system; anything else is offered to the FAT reader.
    const bool ntfs = std::memcmp(boot + 3, "NTFS    ", 8) == 0;
    const ReaderFacts facts = ReadWithReader(ntfs ? KSCreateObjectFsNt : KSCreateObjectFsFat, path, start, count);
    if (!facts.read)
        return info;
    info.kind = KindOf(facts.fileSystem);
    info.label = Utf8Of(facts.label);
    FillFromBootSector(boot, info);
    if (facts.usedSectors != 0 && facts.usedSectors <= count)
        info.usedSectors = facts.usedSectors;
    return info;
}
