/*
 * Wraps the target partition so the new volume's sector 0 reaches the disk only when Finish is
 * called.
 */
#include "CTargetVolumeDevice.h"

#include <cstring>

namespace {
constexpr size_t kTargetSectorBytes = 512;
}

bool CTargetVolumeDevice::Finish()
{
    // Fails when no write ever started at sector 0.
    return held_ && partition_.WriteSector(first_, 0, 1) != 0;
}

int CTargetVolumeDevice::ReadSector(unsigned char* buffer, long long firstSector, long long count)
{
    // A zero count succeeds and does nothing; a null buffer or a negative argument fails.
    if (buffer == nullptr || firstSector < 0 || count <= 0)
        return count == 0 ? 1 : 0;
    if (partition_.ReadSector(buffer, firstSector, count) == 0)
        return 0;
    // The disk's sector 0 holds zeros until Finish, so the held boot sector is answered in its
    // place.
    if (firstSector == 0 && held_)
        std::memcpy(buffer, first_, kTargetSectorBytes);
    return 1;
}

int CTargetVolumeDevice::WriteSector(unsigned char* buffer, long long firstSector, long long count)
{
    if (buffer == nullptr || firstSector < 0 || count <= 0)
        return count == 0 ? 1 : 0;
    // Runs on the first write of any kind, so a copy refused before writing leaves sector 0
    // untouched.
    if (!begun_) {
        unsigned char zeros[kTargetSectorBytes] = {};
        if (partition_.WriteSector(zeros, 0, 1) == 0)
            return 0;
        begun_ = true;
    }
    if (firstSector == 0) {
        std::memcpy(first_, buffer, kTargetSectorBytes);
        held_ = true;
        if (count == 1)
            return 1;
        // The sectors after the first go to the disk at once.
        return partition_.WriteSector(buffer + kTargetSectorBytes, 1, count - 1);
    }
    return partition_.WriteSector(buffer, firstSector, count);
}
