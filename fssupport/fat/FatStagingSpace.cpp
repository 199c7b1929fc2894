#include "FatStagingSpace.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/statvfs.h>
#endif

uint64_t FatStagingBytes(const FatVolumeShape& /*volume*/, uint64_t /*partitionSectors*/, bool /*fat32Asked*/)
{
    return 0;
}

std::string FatStagingFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

uint64_t FreeBytesOfFolder(const std::string& folder)
{
#ifdef _WIN32
    (void)folder;
    return UINT64_MAX; // the Windows copier stages nothing in a folder of ours
#else
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) != 0)
        return 0;
    return uint64_t(fs.f_bavail) * fs.f_frsize;
#endif
}
