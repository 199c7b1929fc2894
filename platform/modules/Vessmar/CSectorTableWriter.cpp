#include "CSectorTableWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "CSectorTableReader.h"
#include "LittleEndian.h"
#include "MbrPartitionRecord.h"
#include "VessmarSystem.h"

namespace {

constexpr size_t kSignatureOffset = 440;

struct Geometry {
    uint32_t heads;
    uint32_t sectorsPerTrack;
};

// The CHS address of a sector; past cylinder 1023 the largest address there is.
void PutChs(unsigned char* out, uint64_t sector, const Geometry& g)
{
    const uint64_t perCylinder = static_cast<uint64_t>(g.heads) * g.sectorsPerTrack;
    uint64_t cylinder = sector / perCylinder;
    uint32_t head = static_cast<uint32_t>((sector / g.sectorsPerTrack) % g.heads);
    uint32_t inTrack = static_cast<uint32_t>(sector % g.sectorsPerTrack) + 1;
    if (cylinder > 1023) {
        cylinder = 1023;
        head = g.heads - 1;
        inTrack = g.sectorsPerTrack;
    }
    out[0] = static_cast<unsigned char>(head);
    out[1] = static_cast<unsigned char>((inTrack & 0x3F) | ((cylinder >> 2) & 0xC0));
    out[2] = static_cast<unsigned char>(cylinder & 0xFF);
}

void PutRecord(unsigned char* sector, unsigned index, bool active, unsigned type, uint64_t base, uint64_t start,
               uint64_t count, const Geometry& g)
{
    unsigned char* r = sector + kMbrTableOffset + 16 * index;
    r[0] = active ? 0x80 : 0x00;
    PutChs(r + 1, start, g);
    r[4] = static_cast<unsigned char>(type);
    PutChs(r + 5, start + count - 1, g);
    StoreLE32(r + 8, static_cast<uint32_t>(start - base));
    StoreLE32(r + 12, static_cast<uint32_t>(count));
}

void PutSignature(unsigned char* sector)
{
    sector[kBootSignatureOffset] = 0x55;
    sector[kBootSignatureOffset + 1] = 0xAA;
}

// A disk signature for a disk that has none yet: the time mixed with where this call's
// frame lies, so that two disks laid out in one second still differ. (The clocks of the
// C++ library import calls Windows 2000 lacks; its run-time's _time64 is answered inside
// each Windows module.)
uint32_t NewSignature()
{
#ifdef _WIN32
    const uint64_t now = static_cast<uint64_t>(_time64(nullptr));
#else
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
#endif
    const unsigned char here = 0;
    const uint64_t mixed = now * 2654435761u ^
                           static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&here));
    const uint32_t value = static_cast<uint32_t>(mixed ^ (mixed >> 32));
    return value != 0 ? value : 1;
}

struct Logical {
    const DosPartition* partition;
    uint64_t record; // where its extended boot record goes
};

// Where each logical partition's record goes; false (with the reason) when the
// logical partitions do not fit the extended partition one after another.
bool PlaceRecords(const DosTable& table, uint32_t track, std::vector<Logical>& out, std::string& reason)
{
    const DosExtended& ext = table.extended;
    uint64_t chainEnd = ext.start; // just past the partition in front
    for (const DosPartition& p : table.partitions) {
        if (p.primary)
            continue;
        if (!ext.present || p.count == 0 || p.start <= chainEnd || p.start + p.count > ext.start + ext.count) {
            reason = "a logical partition lies outside the extended partition or over another";
            return false;
        }
        uint64_t record;
        if (out.empty())
            record = ext.start;
        else if (p.slotStart >= chainEnd && p.slotStart < p.start)
            record = p.slotStart;
        else if (p.start >= chainEnd + track)
            record = p.start - track;
        else
            record = p.start - 1;
        out.push_back({&p, record});
        chainEnd = p.start + p.count;
    }
    return true;
}

} // namespace

bool CSectorTableWriter::Write(const std::string& path, const DosTable& table, uint32_t heads, uint32_t sectorsPerTrack,
                               std::string& reason)
{
    if (table.kind == DiskLabelKind::Gpt || table.kind == DiskLabelKind::Other ||
        table.kind == DiskLabelKind::Unreadable) {
        reason = "not a DOS partition table";
        return false;
    }
    const Geometry g{heads, sectorsPerTrack};
    DosTable sorted = table;
    std::sort(sorted.partitions.begin(), sorted.partitions.end(),
              [](const DosPartition& a, const DosPartition& b) { return a.start < b.start; });

    // A DOS table addresses sectors with 32 bits.
    const uint64_t kAddressable = 0xFFFFFFFFull;
    bool beyond = sorted.extended.present && sorted.extended.start + sorted.extended.count > kAddressable;
    for (const DosPartition& p : sorted.partitions)
        beyond = beyond || p.start + p.count > kAddressable;
    if (beyond) {
        reason = "a partition ends beyond what a DOS table addresses";
        return false;
    }
    bool slotTaken[4] = {};
    for (const DosPartition& p : sorted.partitions) {
        if (!p.primary)
            continue;
        if (p.slot > 3 || slotTaken[p.slot] || p.count == 0 || p.start == 0) {
            reason = "primary partition refused";
            return false;
        }
        slotTaken[p.slot] = true;
    }
    if (sorted.extended.present && (sorted.extended.slot > 3 || slotTaken[sorted.extended.slot])) {
        reason = "extended partition refused";
        return false;
    }
    std::vector<Logical> logicals;
    if (!PlaceRecords(sorted, sectorsPerTrack, logicals, reason))
        return false;

    CDiskFile disk(path, true);
    unsigned char mbr[512];
    if (!disk.Read(0, 1, mbr)) {
        reason = "cannot open the disk for writing";
        return false;
    }
    // The boot code and the disk signature stay those of a disk that has a table.
    const DosTable old = CSectorTableReader::Read(path, sectorsPerTrack);
    if (old.kind != DiskLabelKind::Dos) {
        std::memset(mbr, 0, sizeof mbr);
        const uint32_t wanted = static_cast<uint32_t>(std::strtoul(table.labelId.c_str(), nullptr, 16));
        StoreLE32(mbr + kSignatureOffset, wanted != 0 ? wanted : NewSignature());
    }
    std::memset(mbr + kMbrTableOffset, 0, 64);
    for (const DosPartition& p : sorted.partitions)
        if (p.primary)
            PutRecord(mbr, p.slot, p.active, p.type, 0, p.start, p.count, g);
    if (sorted.extended.present)
        PutRecord(mbr, sorted.extended.slot, false, sorted.extended.type, 0, sorted.extended.start,
                  sorted.extended.count, g);
    PutSignature(mbr);

    // The chain first, the master boot record that leads to it last.
    for (size_t i = 0; i < logicals.size(); ++i) {
        unsigned char ebr[512] = {};
        const DosPartition& p = *logicals[i].partition;
        PutRecord(ebr, 0, false, p.type, logicals[i].record, p.start, p.count, g);
        if (i + 1 < logicals.size()) {
            const Logical& next = logicals[i + 1];
            PutRecord(ebr, 1, false, 0x05, sorted.extended.start, next.record,
                      next.partition->start + next.partition->count - next.record, g);
        }
        PutSignature(ebr);
        if (!disk.Write(logicals[i].record, 1, ebr)) {
            reason = "writing the table failed";
            return false;
        }
    }
    if (sorted.extended.present && logicals.empty()) {
        // An empty chain: no record left from an earlier table may be followed.
        unsigned char ebr[512] = {};
        PutSignature(ebr);
        if (!disk.Write(sorted.extended.start, 1, ebr)) {
            reason = "writing the table failed";
            return false;
        }
    }
    if (!disk.Write(0, 1, mbr) || !disk.Flush()) {
        reason = "writing the table failed";
        return false;
    }
    const DosTable back = CSectorTableReader::Read(path, sectorsPerTrack);
    if (back.kind != DiskLabelKind::Dos || !SameDosLayout(sorted, back)) {
        reason = "the table read back differs";
        return false;
    }
    return true;
}
