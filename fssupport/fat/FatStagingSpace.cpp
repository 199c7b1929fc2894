#include "FatStagingSpace.h"

#include <algorithm>
#include <cstdlib>

#ifndef _WIN32
#include <sys/statvfs.h>
#endif

namespace {
constexpr uint64_t kStagedSectorBytes = 512;
constexpr uint64_t kSlackBytes = 1u << 20; // file-system overhead of the sparse files
}

uint64_t FatStagingBytes(const FatVolumeShape& volume, uint64_t partitionSectors, bool fat32Asked)
{
    const uint64_t dataSectors = volume.usedClusters * volume.clusterSectors;
    const uint64_t staged = (volume.DataStart() + dataSectors) * kStagedSectorBytes;
    const FatVolumeLayout layout = PlanFatVolumeLayout(volume, partitionSectors, fat32Asked);
    if (layout.laidAnew)
        return staged + (layout.reservedSectors + layout.rootDirSectors +
                         uint64_t(layout.fatSectors) * std::max<uint32_t>(volume.fatCount, 1) + dataSectors) *
                            kStagedSectorBytes +
               kSlackBytes;
    const uint64_t beyondEnd = partitionSectors < volume.totalSectors ? volume.totalSectors - partitionSectors : 0;
    const uint64_t moved = std::min(dataSectors, beyondEnd) * kStagedSectorBytes;
    const uint64_t tables = uint64_t(layout.fatSectors) * volume.fatCount * kStagedSectorBytes;
    return staged + moved + tables + kSlackBytes;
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
