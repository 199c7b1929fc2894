#include "CSourceVolumeDevice.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint64_t kSourceSectorBytes = 512;
constexpr uint64_t kSourceReadSectors = 2048;
}

bool CSourceVolumeDevice::Used(uint64_t cluster) const
{
    return cluster < source_.bitmapBytes * 8 && ((source_.bitmap[cluster / 8] >> (cluster % 8)) & 1) != 0;
}

// A megabyte at most a call, as the copiers have always read the source: a whole table
// asked for at once is read in pieces.
bool CSourceVolumeDevice::ReadDevice(unsigned char* buffer, uint64_t sector, uint64_t count)
{
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kSourceReadSectors, count - done);
        if (source_.device->ReadSector(buffer + done * kSourceSectorBytes, static_cast<long long>(sector + done),
                                       static_cast<long long>(n)) == 0) {
            readFailed_ = true;
            return false;
        }
        done += n;
    }
    return true;
}

int CSourceVolumeDevice::ReadSector(unsigned char* buffer, long long firstSector, long long count)
{
    const uint64_t spc = source_.sectorsPerCluster;
    if (buffer == nullptr || source_.device == nullptr || spc == 0 || firstSector < 0 || count < 0 ||
        uint64_t(count) > source_.volumeSectors || uint64_t(firstSector) > source_.volumeSectors - uint64_t(count))
        return 0;
    const uint64_t dataStart = source_.dataStart;
    uint64_t sector = uint64_t(firstSector);
    const uint64_t end = sector + uint64_t(count);
    // The whole clusters of the data area; sectors past the last one read as zeros.
    const uint64_t clustersEnd =
        source_.volumeSectors > dataStart ? dataStart + (source_.volumeSectors - dataStart) / spc * spc : dataStart;
    while (sector < end) {
        unsigned char* out = buffer + (sector - uint64_t(firstSector)) * kSourceSectorBytes;
        if (sector < dataStart) {
            const uint64_t n = std::min(end, dataStart) - sector;
            if (!ReadDevice(out, sector, n))
                return 0;
            sector += n;
            continue;
        }
        if (sector >= clustersEnd) {
            std::memset(out, 0, size_t((end - sector) * kSourceSectorBytes));
            break;
        }
        // A run of clusters alike (all in use or all free), up to the read's end.
        const uint64_t cluster = (sector - dataStart) / spc;
        const bool used = Used(cluster);
        uint64_t next = cluster + 1;
        while (dataStart + next * spc < std::min(end, clustersEnd) && Used(next) == used)
            ++next;
        const uint64_t n = std::min({end, clustersEnd, dataStart + next * spc}) - sector;
        if (used) {
            if (!ReadDevice(out, sector, n))
                return 0;
        } else {
            std::memset(out, 0, size_t(n * kSourceSectorBytes));
        }
        sector += n;
    }
    return 1;
}
