/*
 * Rounds the used sectors up to whole clusters and adds one more cluster, giving the fewest
 * sectors an NTFS volume shrinks to.
 */
#include "NtfsVolumeFit.h"

#include "KSVolume.h"

uint64_t SmallestNtfsVolumeSectors(uint64_t usedSectors, uint32_t sectorsPerCluster)
{
    const uint64_t cluster = sectorsPerCluster != 0 ? sectorsPerCluster : 1;
    const uint64_t usedClusters = (usedSectors + cluster - 1) / cluster;
    // Example: 10 used sectors at 8 per cluster round up to 2 clusters, so the result is 3
    // clusters, or 24 sectors.
    return (usedClusters + 1) * cluster;
}

uint64_t SmallestNtfsVolumeSectors(const _KS_VOLUME& volume)
{
    return SmallestNtfsVolumeSectors(volume.UsedSectors, volume.SectorsPerCluster);
}
