/*
 * Matches each image volume to a live partition with a nonzero type at the same first sector and
 * type id; an empty volume list never matches.
 */
#include "SourceDiskMatch.h"

#include <algorithm>

bool VolumesLieOnDisk(const std::vector<const _KS_VOLUME*>& volumes, const std::vector<LivePartitionPlace>& partitions)
{
    if (volumes.empty())
        return false;
    return std::all_of(volumes.begin(), volumes.end(), [&](const _KS_VOLUME* v) {
        return std::any_of(partitions.begin(), partitions.end(), [v](const LivePartitionPlace& p) {
            return p.type != 0 && p.start == v->PartitionStart && p.type == v->PartitionType;
        });
    });
}
