// The live source partition of a clone by file system, opened through the backup
// module's per-volume reader: the run copies from it, and the queueing call reads its
// volume record to ask whether the volume fits the target before anything is written.
#pragma once

#include "CDriverDevice.h"
#include "KSRestoreRecords.h"

class CRestore;

class CLiveCloneSource {
public:
    CLiveCloneSource(const CRestore& engine, const _KS_RESTORE_TARGET& source);

    // 0, or the code the clone fails with: kind 0x067 when the disk holds no partition
    // starting at the source's first sector, the reader's own code, or kind 0x256 when
    // it gives no volume record.
    unsigned long Open();
    CDriverDevice& Device() { return device_; }
    // The reader's record of the volume (file system, geometry, used sectors); valid
    // after Open succeeded.
    const _KS_VOLUME& Volume() const { return *device_.Volume(); }

private:
    // Fills the reader's item; false when the disk holds no partition starting there.
    static bool FillItem(const CRestore& engine, const _KS_RESTORE_TARGET& source, uint32_t item[19]);

    uint32_t item_[19] = {}; // before found_ and device_, which are made from it
    bool found_;
    CDriverDevice device_;
};
