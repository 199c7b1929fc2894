// A disk's DOS partition table as the module keeps it between reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DosPartition {
    uint64_t start = 0;      // first sector of the partition
    uint64_t count = 0;      // sectors
    uint64_t slotStart = 0;  // a logical partition's extended boot record; a primary's own start,
                             // or sector 0 when it starts in the first track
    unsigned type = 0;
    bool active = false;
    bool primary = true;
    unsigned slot = 0;       // entry of the master boot record (0-3) for a primary partition
};

struct DosExtended {
    bool present = false;
    unsigned slot = 0;
    uint64_t start = 0;
    uint64_t count = 0;
    unsigned type = 0x05;
};

enum class DiskLabelKind { None, Dos, Gpt, Other, Unreadable };

struct DosTable {
    DiskLabelKind kind = DiskLabelKind::None;
    std::string labelId;                 // "0x12345678", kept across writes
    std::vector<DosPartition> partitions; // primaries and logicals, in disk order
    DosExtended extended;
    bool damaged = false;                 // the chain of extended boot records loops
};

// Whether two tables place the same partitions, of the same types, in the same way
// (what a table read back after writing must show).
inline bool SameDosLayout(const DosTable& a, const DosTable& b)
{
    if (a.partitions.size() != b.partitions.size() || a.extended.present != b.extended.present)
        return false;
    if (a.extended.present && (a.extended.start != b.extended.start || a.extended.count != b.extended.count))
        return false;
    for (size_t i = 0; i < a.partitions.size(); ++i) {
        const DosPartition& x = a.partitions[i];
        const DosPartition& y = b.partitions[i];
        if (x.start != y.start || x.count != y.count || x.type != y.type || x.primary != y.primary ||
            (x.primary && x.active != y.active))
            return false;
    }
    return true;
}
