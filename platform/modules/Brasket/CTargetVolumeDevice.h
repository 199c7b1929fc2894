// The target partition as the FAT copier writes the new volume into it: its first
// sector is zeroed before anything else is written and the volume's boot sector is
// held in memory and written last, so that a copy that fails or is cancelled halfway
// leaves no volume that looks whole, and one refused before its first write leaves the
// partition as it was. Reads of the first sector answer what is held.
#pragma once

#include <cstdint>

#include "IDevice.h"

class CTargetVolumeDevice : public IDevice {
public:
    explicit CTargetVolumeDevice(IDevice& partition) : partition_(partition) {}
    // Writes the held first sector; false when none was written or the write fails.
    bool Finish();
    int ReadSector(unsigned char* buffer, long long firstSector, long long count) override;
    int WriteSector(unsigned char* buffer, long long firstSector, long long count) override;
    int Open() override { return 1; }
    int Close() override { return 1; }

private:
    IDevice& partition_;
    unsigned char first_[512] = {};
    bool held_ = false;
    bool begun_ = false; // the partition's first sector is zeroed
};
