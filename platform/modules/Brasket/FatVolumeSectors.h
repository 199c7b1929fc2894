// Sector reads, writes and copies between the source volume and the target partition
// as the FAT copier's layouts do them, and the count of clusters copied that the
// operation's percent and its cancel follow.
#pragma once

#include <cstdint>
#include <vector>

#include "CScratchVolume.h"
#include "IDevice.h"

bool ReadVolumeSectors(IDevice& device, void* buffer, uint64_t sector, uint64_t count);
bool WriteVolumeSectors(IDevice& device, const void* data, uint64_t sector, uint64_t count);

// count sectors of from at fromSector onto to at toSector, a megabyte at a time.
bool CopyVolumeSectors(IDevice& from, uint64_t fromSector, IDevice& to, uint64_t toSector, uint64_t count);

// The clusters in use a layout has copied, told to the watch (which may be null) as a
// share of all of them; once the watch answers false the copy stops.
class CClusterCopyCount {
public:
    CClusterCopyCount(IScratchWatch* watch, uint64_t total) : watch_(watch), total_(total) {}
    // false once the watch asks to stop.
    bool Add(uint64_t clusters);
    bool Stopped() const { return stopped_; }

private:
    IScratchWatch* watch_;
    uint64_t total_;
    uint64_t done_ = 0;
    bool stopped_ = false;
};
