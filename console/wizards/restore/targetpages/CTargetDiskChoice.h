// Whether a disk of the target disk page can take the image: large enough for the
// image's need, not offline, dynamic or GPT for a disk or boot-record restore, and,
// for a whole-disk restore, not the disk that holds the image file itself.
#pragma once

#include "CTargetDiskPlanner.h"
#include "KSDiskInfo.h"
#include "TargetDiskShape.h"

struct TargetDiskFacts {
    _KS_DISK_INFO record{};
    bool offline = false;
    bool hasUsedPartition = false;
    // 0-based disk index of the partition that holds the image file; -1 when unknown.
    int imageDiskIndex = -1;
    // The disk still holds every partition the set was made of, where it was (the same
    // first sector and type id): the set's source disk.
    bool holdsSetPartitions = false;
    // The disk as a whole-disk restore lays the image out on it (its geometry and
    // size); a total of 0 when unknown (the record's figures are taken then).
    TargetDiskShape shape{255, 63, 0};
};

struct TargetDiskRequest {
    bool diskRestore = false;
    bool mbrOnly = false;
    bool imageOnCdromPath = false; // under "/mnt/CD": the image's own disk size is needed
    bool imageOnDiscMount = false; // the image's mount is a disc: no guard against its disk
};

struct TargetDiskVerdict {
    bool nextEnabled = false;
    bool diskEmpty = true;
    // Why Next stays off, when the page tells the user (null otherwise).
    const char* reason = nullptr;
};

class CTargetDiskChoice {
public:
    static constexpr const char* kTooSmall = "The destination disk is too small for source disk.";

    // A whole-disk restore's plan for the disk holds every volume: the same test that
    // Next applies before it goes on, so that a disk it would refuse is never offered.
    static bool PlanFits(const CTargetDiskPlanner& planner, const TargetDiskShape& shape);
    static TargetDiskVerdict Judge(const CTargetDiskPlanner& planner, int diskIndex, const TargetDiskFacts& disk,
                                   const TargetDiskRequest& request);
    // The disk holds the set being restored (its file, or the partitions it was made
    // of): the page never chooses it for the user, who may still choose it.
    static bool HoldsTheSet(int diskIndex, const TargetDiskFacts& disk);
};
