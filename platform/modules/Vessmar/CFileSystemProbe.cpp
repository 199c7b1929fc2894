/*
 * Finds the file system in a stretch of a disk and fills a FileSystemInfo with its kind, label,
 * boot-sector facts and used sectors. blkid probes only the stretch's byte range. The stretch's
 * first sector is then read for its boot signature and fields, and a built-in file-system reader,
 * where there is one, measures the used sectors. A failed step returns the fields found so far,
 * with the used count left at the whole stretch.
 */
#include "CFileSystemProbe.h"

#include <blkid/blkid.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "CTextConverter.h"
#include "MbrPartitionRecord.h"
#include "VessmarSystem.h"
#include "VolumeFacts.h"

#if defined(RVD_HAVE_FENLOW) || defined(RVD_HAVE_FERROW)
#include "KSFSSupport.h"
#endif

namespace {

// A FAT volume whose version is neither FAT12 nor FAT16, including one with no version at all, is
// taken as FAT32.
enumFILE_SYSTEM_TYPE KindFromBlkid(const char* type, const char* version)
{
    if (type == nullptr)
        return FILE_SYSTEM_OTHER;
    if (std::strcmp(type, "vfat") == 0 || std::strcmp(type, "msdos") == 0) {
        if (version != nullptr && std::strcmp(version, "FAT12") == 0)
            return FILE_SYSTEM_FAT12;
        if (version != nullptr && std::strcmp(version, "FAT16") == 0)
            return FILE_SYSTEM_FAT16;
        return FILE_SYSTEM_FAT32;
    }
    if (std::strcmp(type, "ntfs") == 0)
        return FILE_SYSTEM_NTFS;
    if (std::strcmp(type, "BitLocker") == 0)
        return FILE_SYSTEM_BITLOCKER;
    return FILE_SYSTEM_OTHER;
}

void ProbeWithBlkid(int fd, uint64_t start, uint64_t count, FileSystemInfo& info)
{
    blkid_probe probe = blkid_new_probe();
    if (probe == nullptr)
        return;
    // Sectors are 512 bytes here: a stretch at sector 2048 of 4096 sectors is probed as 2097152
    // bytes from byte 1048576, so blkid sees nothing outside it.
    if (blkid_probe_set_device(probe, fd, static_cast<blkid_loff_t>(start * 512),
                               static_cast<blkid_loff_t>(count * 512)) == 0) {
        blkid_probe_enable_superblocks(probe, 1);
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_VERSION);
        blkid_probe_enable_partitions(probe, 0);
        // When the safe probe finds no single superblock, info keeps the kind and label it had.
        if (blkid_do_safeprobe(probe) == 0) {
            const char* type = nullptr;
            const char* version = nullptr;
            const char* label = nullptr;
            blkid_probe_lookup_value(probe, "TYPE", &type, nullptr);
            blkid_probe_lookup_value(probe, "VERSION", &version, nullptr);
            info.kind = KindFromBlkid(type, version);
            if (blkid_probe_lookup_value(probe, "LABEL", &label, nullptr) == 0 && label != nullptr)
                info.label = label;
        }
    }
    blkid_free_probe(probe);
}

// The code page DOS and Windows write FAT labels in where the volume names none: a
// FAT volume carries no code page of its own, and 850 is the one the system's users'
// machines write (and the one mtools and mkfs.fat use by default).
constexpr const char* kFatLabelCodePage = "CP850";

// A FAT label as the probe reads it is the volume's bytes in its OEM code page; the
// device manager's texts are UTF-8. An unreadable byte becomes U+FFFD.
std::string FatLabelAsUtf8(const std::string& oem, const char* codePage)
{
    bool ascii = true;
    for (const char c : oem)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return oem;
    // Four bytes per input byte is room for any UTF-8 character; the string is then cut to the
    // length Convert reports.
    std::string out(oem.size() * 4, '\0');
    const size_t made = CTextConverter::Convert(codePage, "UTF-8", oem.data(), oem.size(), 1, &out[0], out.size(),
                                                "\xEF\xBF\xBD", 3);
    out.resize(made);
    return out;
}

} // namespace

FileSystemInfo CFileSystemProbe::Probe(const std::string& path, uint64_t start, uint64_t count)
{
    FileSystemInfo info;
    info.usedSectors = count;
    // An empty stretch has nothing to probe and reports zero used sectors.
    if (count == 0)
        return info;
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return info;
        ProbeWithBlkid(fd, start, count, info);
        close(fd);
    }
    unsigned char boot[512];
    if (!CDiskFile(path, false).Read(start, 1, boot))
        return info;
    info.hasBootRecord = HasBootSignature(boot);
    switch (info.kind) {
    case FILE_SYSTEM_FAT12:
    case FILE_SYSTEM_FAT16:
    case FILE_SYSTEM_FAT32:
        // Only FAT labels are converted; the other kinds keep the label as blkid gave it.
        info.label = FatLabelAsUtf8(info.label, kFatLabelCodePage);
        break;
    default:
        break;
    }
    FillFromBootSector(boot, info);

    uint64_t used = 0;
#if defined(RVD_HAVE_FENLOW)
    if (info.kind == FILE_SYSTEM_FAT12 || info.kind == FILE_SYSTEM_FAT16 || info.kind == FILE_SYSTEM_FAT32)
        used = ReadWithReader(KSCreateObjectFsFat, path, start, count).usedSectors;
#endif
#if defined(RVD_HAVE_FERROW)
    if (info.kind == FILE_SYSTEM_NTFS)
        used = ReadWithReader(KSCreateObjectFsNt, path, start, count).usedSectors;
#endif
    // A reader's count replaces the whole-stretch default only when it is nonzero and fits the
    // stretch; 0 means no reader ran or it measured nothing.
    if (used != 0 && used <= count)
        info.usedSectors = used;
    return info;
}
