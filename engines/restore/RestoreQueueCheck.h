// What the restore engine checks when an item is queued: every refusal it can know
// before the run, so that a caller which queues first and changes the disk's table
// after never changes it for an item the run would refuse. The target disk must exist
// and hold the target's sectors, the target must not lie where a file of the set
// lies, the volume must fit the target, and the copier modules the item needs must
// load. The run makes its own checks again: the disk may change in between.
//
// Where the set cannot be read now (a disc not in the drive), what the volume record
// and the chosen version record say is checked all the same; where the set's files lie
// is left to the run, which can ask for the disc.
#pragma once

#include <cstdint>

#include "KSRestoreRecords.h"
#include "KSVolume.h"

class CRestore;
class CVolumeRestorer;

class CRestoreQueueCheck {
public:
    explicit CRestoreQueueCheck(CRestore& engine) : engine_(engine) {}

    // An image volume (or, with a target of 0 sectors, the image disk's boot track)
    // onto a target: 0 or the code AddRestore returns.
    unsigned long CheckRestore(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);
    // A live partition or boot track onto a target in a clone: 0 or the code
    // AddDiskRestore returns.
    unsigned long CheckDiskRestore(const _KS_RESTORE_TARGET& source, const _KS_RESTORE_TARGET& target,
                                   uint32_t option);

private:
    // Kind 0x067 when the disk is unknown or ends before the stretch does.
    unsigned long CheckDiskHolds(unsigned disk, uint64_t first, uint64_t sectors);
    // What the volume record says of the road onto the target; builtOnOlderOnes: the
    // chosen version is stored as changes to older ones.
    unsigned long CheckVolumeFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option,
                                  bool builtOnOlderOnes);
    // Kind 0x002 when the copier of that file system is missing; the NTFS copier's
    // own code, marked as the run marks it, when it cannot run here.
    unsigned long CheckCopierLoads(unsigned fileSystem);
    // Kind 0x25B when the FAT copier's plan does not lay the volume onto the target's
    // length (the same plan the copier follows and the edit page offers sizes by).
    unsigned long CheckFatFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);
    // The FAT copier's temporary space for the volume laid onto the target: kind 0x263
    // where its folder has too little free space (the log names the folder and the bytes).
    unsigned long CheckFatStaging(const _KS_VOLUME& volume, const _KS_RESTORE_TARGET& target);
    // Kind 0x25B when an NTFS volume would shrink below what its resizer takes.
    unsigned long CheckNtfsFits(const _KS_VOLUME& source, uint64_t targetSectors);
    // A live partition copied by its file system: the volume record the reader gives
    // asked as a restore's is, the copier laying out every volume anew.
    unsigned long CheckCloneByFileSystem(const _KS_RESTORE_TARGET& source, const _KS_RESTORE_TARGET& target);

    CRestore& engine_;
};
