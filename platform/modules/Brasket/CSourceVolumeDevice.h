// The source volume as the FAT copier reads it: the sectors below the data area and
// the clusters the volume's bitmap marks in use come from the source device; every
// other cluster reads as zeros, since the backup holds nothing of it. The copier reads
// the volume where it lies and writes the new layout straight into the partition, so
// nothing of the volume is staged anywhere. Writes are refused.
#pragma once

#include <cstdint>

#include "IDevice.h"
#include "KSPartitionPlace.h"

class CSourceVolumeDevice : public IDevice {
public:
    explicit CSourceVolumeDevice(const KSVolumeSource& source) : source_(source) {}
    int ReadSector(unsigned char* buffer, long long firstSector, long long count) override;
    int WriteSector(unsigned char*, long long, long long) override { return 0; }
    int Open() override { return 1; }
    int Close() override { return 1; }
    // Whether a read of the source device failed: a failed copy then says it could not
    // read, not that it could not write.
    bool ReadFailed() const { return readFailed_; }

private:
    bool Used(uint64_t cluster) const;
    bool ReadDevice(unsigned char* buffer, uint64_t sector, uint64_t count);

    const KSVolumeSource& source_;
    bool readFailed_ = false;
};
