// What a run holds of the disks it touches, from the moment it is queued to its end:
// every range it writes (a partition; the table and boot track) exclusively, every
// range it reads shared. Another run, in this process or another, whose range
// overlaps a conflicting hold is refused before it touches the disk; ranges that do
// not overlap (other partitions of the same disk) stay free.
//
// A hold is a byte-range lock (LockFileEx) on a handle of "\\.\PhysicalDriveN" that
// the object keeps open: one handle per disk for its shared holds, one opened for
// writing for its exclusive ones, so the holds of one run never conflict with each
// other. Closing the handles (Release, the object's end, the end of the process)
// drops them. A disk whose device keeps no byte-range locks is held by nothing here.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

// Sectors [firstSector, firstSector + sectors) of disk-map disk `disk`.
struct DiskRange {
    unsigned disk = 0;
    uint64_t firstSector = 0;
    uint64_t sectors = 0;
};

enum class DiskHoldResult {
    kHeld,           // every range is held
    kInUse,          // another handle holds a conflicting lock on one of them
    kWriteProtected, // an exclusive hold found the disk not writable
    kNoDisk,         // the disk does not open
};

// The table and boot track of a disk: what a boot-record restore, a whole-disk
// restore and a clone write in front of the partitions, and what a backup reads.
DiskRange BootTrackOf(unsigned disk);

class CDiskRangeHold {
public:
    CDiskRangeHold() = default;
    ~CDiskRangeHold() { Release(); }

    // Holds the ranges a run writes exclusively and those it reads shared: all of
    // them, or none (what this call took is given back when one is refused). A
    // written range opens its disk for writing, so a disk that cannot be written is
    // refused here rather than at the run's first write. A range that the same
    // object holds already in the same way, or that it writes and now reads, is not
    // asked for again; one that it reads and then writes conflicts with itself.
    DiskHoldResult Hold(const std::vector<DiskRange>& writes, const std::vector<DiskRange>& reads);
    // Gives back every hold.
    void Release();
    bool HoldsAny() const;

private:
    CDiskRangeHold(const CDiskRangeHold&) = delete;
    CDiskRangeHold& operator=(const CDiskRangeHold&) = delete;

    struct Span {
        uint64_t first; // sectors
        uint64_t end;
    };
    struct DiskHandle {
        unsigned disk;
        bool exclusive;
        HANDLE handle;
        bool keepsLocks; // false: the device answers byte-range locks with "not supported"
        std::vector<Span> held;
    };
    struct Taken {
        size_t handle;
        Span span;
    };

    // The open handle for the disk and mode, opened now when there is none.
    DiskHoldResult HandleFor(unsigned disk, bool exclusive, size_t& index);
    DiskHoldResult Take(size_t index, const Span& span, std::vector<Taken>& taken);
    void GiveBack(const std::vector<Taken>& taken);
    void CloseUnused();

    mutable std::mutex mutex_;
    std::vector<DiskHandle> handles_;
};
