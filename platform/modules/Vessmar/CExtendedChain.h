// Walks the chain of extended boot records of a disk. The Linux table reader takes
// only where each record lies from it (libfdisk lists the logical partitions but not
// their records, and the distance from a record to its partition is what callers call
// the partition's hidden sectors); the sector table reader takes the logical
// partitions themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CExtendedChain {
public:
    struct Link {
        uint64_t recordSector;    // where this extended boot record lies
        uint64_t partitionStart;  // the logical partition it describes (0 when none)
        uint64_t partitionCount;  // its sectors (0 when none)
        unsigned partitionType;   // its type id (0 when none)
    };
    // Follows the chain from the extended partition's first sector. A damaged chain
    // (a link outside the extended partition, an unreadable sector) ends the walk;
    // a link back to a record already read ends it too, and sets looped.
    static std::vector<Link> Read(const std::string& path, uint64_t extendedStart, uint64_t extendedCount,
                                  bool* looped = nullptr);
};
