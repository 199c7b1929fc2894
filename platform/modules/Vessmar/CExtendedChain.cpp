/*
 * Walks the chain of extended boot records sector by sector, starting at the extended partition's
 * first sector. From each record it takes the first entry as a logical partition and the second as
 * the link to the next record. It returns the links read before the walk stopped, so a damaged
 * chain yields the part of it that could be read.
 */
#include "CExtendedChain.h"

#include <set>

#include "MbrPartitionRecord.h"
#include "VessmarSystem.h"

std::vector<CExtendedChain::Link> CExtendedChain::Read(const std::string& path, uint64_t extendedStart,
                                                       uint64_t extendedCount, bool* looped)
{
    std::vector<Link> links;
    CDiskFile disk(path, false);
    if (!disk.IsOpen())
        return links;
    const uint64_t extendedEnd = extendedStart + extendedCount;
    std::set<uint64_t> seen;
    uint64_t record = extendedStart;
    // A chain has at most one record per track of the extended partition; the bound
    // also stops a chain that loops through records not yet seen.
    for (int guard = 0; guard < 1024; ++guard) {
        if (record < extendedStart || record >= extendedEnd)
            break;
        if (!seen.insert(record).second) {
            if (looped != nullptr)
                *looped = true;
            break;
        }
        unsigned char sector[512];
        if (!disk.Read(record, 1, sector) || !HasBootSignature(sector))
            break;
        const MbrPartitionRecord data = LoadMbrPartitionRecord(sector + kMbrTableOffset);
        const MbrPartitionRecord next = LoadMbrPartitionRecord(sector + kMbrTableOffset + 16);
        Link link{record, 0, 0, 0};
        if (data.type != 0 && data.sectorCount != 0) {
            // The partition's start is relative to its own record: a record at 2048 whose entry
            // has relativeStart 63 puts the partition at 2111.
            link.partitionStart = record + data.relativeStart;
            link.partitionCount = data.sectorCount;
            link.partitionType = data.type;
        }
        links.push_back(link);
        if (next.type == 0 || next.sectorCount == 0)
            break;
        // The next link is relative to the extended partition's start, not to the record just
        // read.
        record = extendedStart + next.relativeStart;
    }
    return links;
}
