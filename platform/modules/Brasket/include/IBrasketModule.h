// "Brasket": copies a FAT16 or FAT32 volume onto a partition of its own or another
// size, reading the source volume where it lies and writing the new layout straight
// into the partition. Loaded by name as Brasket.mo; its root object answers
// "IBrasketModule".
#pragma once

#include <cstdint>

#include "CCallBackOperate.h"
#include "KSPartitionPlace.h"
#include "KSVolume.h"
#include "MomPtr.h"

// What the copy writes to.
struct KSFatCopyBlock {
    KSPartitionPlace target;        // the target partition
    KSPartitionPlace targetAgain;   // the same partition
    uint32_t wantedFileSystem;      // KS_FS_FAT32: the target is a FAT32 partition; else 0
    uint32_t reserved1;             // 0
    uint64_t targetFirstSector;     // becomes the boot sector's hidden-sector count
    uint64_t sourceSectors;         // sectors of the volume as backed up
    KS_OPERATE_CALLBACK callback;
    void* context;
};

// Results besides 0 (success).
enum : unsigned long {
    BRASKET_BAD_ARGUMENT = 1,
    BRASKET_READ_FAILED = 2,
    BRASKET_WRITE_FAILED = 3,
    BRASKET_SIZE_REFUSED = 4,    // the volume cannot be laid onto that size
    BRASKET_NOT_FAT = 5,         // the source holds no FAT16/FAT32 volume whose figures add up
    BRASKET_TEMP_SPACE = 6,      // the temporary folder has too little free space for the copy
    BRASKET_CANCELLED = KS_OPERATE_CANCELLED,
};

class IBrasketModule : public IModule {
public:
    // Copies the FAT volume of source onto block's target partition, filling it.
    virtual unsigned long CopyFatVolume(const KSFatCopyBlock* block, const KSVolumeSource* source) = 0;
    // Whether CopyFatVolume can lay the volume onto a partition of targetSectors here
    // (wantedFileSystem as in KSFatCopyBlock): 0, or BRASKET_TEMP_SPACE when the folder
    // it stages the volume in has too little free space for it. Asked before anything
    // is written; a copier that stages nothing answers 0.
    virtual unsigned long CanCopyFatVolume(const _KS_VOLUME* /*volume*/, uint64_t /*targetSectors*/,
                                           uint32_t /*wantedFileSystem*/)
    {
        return 0;
    }

protected:
    ~IBrasketModule() {}
};
