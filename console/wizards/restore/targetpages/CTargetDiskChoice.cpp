#include "CTargetDiskChoice.h"

#include "vessmar/IDiskDeviceType.h"

namespace {

// The shape the device manager gave, else the enumeration record's.
TargetDiskShape ShapeOf(const TargetDiskFacts& disk)
{
    if (disk.shape.totalSectors != 0)
        return disk.shape;
    TargetDiskShape shape;
    if (disk.record.TracksPerCylinder != 0 && disk.record.SectorsPerTrack != 0) {
        shape.tracksPerCylinder = disk.record.TracksPerCylinder;
        shape.sectorsPerTrack = disk.record.SectorsPerTrack;
    }
    shape.totalSectors = disk.record.TotalSectors;
    return shape;
}

} // namespace

TargetDiskVerdict CTargetDiskChoice::Judge(const CTargetDiskPlanner& planner, int diskIndex,
                                           const TargetDiskFacts& disk, const TargetDiskRequest& request)
{
    TargetDiskVerdict verdict;
    verdict.diskEmpty = !disk.hasUsedPartition;
    if (!planner.DiskCanTake(disk.record.TotalSectors, request.imageOnCdromPath)) {
        verdict.reason = kTooSmall;
        return verdict;
    }
    if (request.mbrOnly || request.diskRestore) {
        if (disk.offline)
            return verdict;
        if (disk.record.Dynamic != 0 || disk.record.DiskType == DISK_TYPE_GPT)
            return verdict;
    }
    if (request.diskRestore && disk.hasUsedPartition && !request.imageOnDiscMount &&
        disk.imageDiskIndex == diskIndex)
        return verdict;
    // Large enough by the volumes' sum, yet the plan may still fall short of a volume
    // (cylinder rounding, the first track): such a disk is refused here, not on Next.
    if (request.diskRestore && !request.mbrOnly && !PlanFits(planner, ShapeOf(disk))) {
        verdict.reason = kTooSmall;
        return verdict;
    }
    verdict.nextEnabled = true;
    return verdict;
}

bool CTargetDiskChoice::PlanFits(const CTargetDiskPlanner& planner, const TargetDiskShape& shape)
{
    if (shape.totalSectors == 0 || shape.Cylinder() == 0)
        return false;
    bool relaid = false;
    const std::vector<TagRSPartitionInfo> plan = planner.Plan(shape, relaid);
    return planner.CheckPlan(plan, shape) == CTargetDiskPlanner::kPlanOk;
}

bool CTargetDiskChoice::HoldsTheSet(int diskIndex, const TargetDiskFacts& disk)
{
    return disk.imageDiskIndex == diskIndex || disk.holdsSetPartitions;
}
