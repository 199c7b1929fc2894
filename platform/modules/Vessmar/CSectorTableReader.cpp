/*
 * Classifies a disk from sector 0 and, for a DOS label, builds its DosTable. Sector 0 is read once
 * and its four 16-byte entries are loaded and checked. An entry of the protective type marks the
 * disk GPT. Otherwise the primaries and the first extended container are taken, and
 * CExtendedChain::Read then supplies the logical partitions. Logicals seen twice mark the table
 * damaged, and the list ends sorted by start sector.
 */
#include "CSectorTableReader.h"

#include <algorithm>
#include <cstdio>

#include "CExtendedChain.h"
#include "LittleEndian.h"
#include "MbrPartitionRecord.h"
#include "VessmarSystem.h"

namespace {
constexpr unsigned kProtectiveGptType = 0xEE;
constexpr size_t kDiskSignatureOffset = 440;
} // namespace

DosTable CSectorTableReader::Read(const std::string& path, uint32_t sectorsPerTrack)
{
    DosTable table;
    unsigned char sector[512];
    {
        // The block ends the CDiskFile's life before the chain is read again through the same
        // path.
        CDiskFile disk(path, false);
        if (!disk.Read(0, 1, sector)) {
            table.kind = DiskLabelKind::Unreadable;
            return table;
        }
    }
    // Without the boot signature the kind stays None, which is not the same as Unreadable.
    if (!HasBootSignature(sector))
        return table;
    MbrPartitionRecord records[4];
    for (unsigned i = 0; i < 4; ++i) {
        records[i] = LoadMbrPartitionRecord(sector + kMbrTableOffset + 16 * i);
        // A boot sector of a volume carries the signature too, but its code where the
        // table would be has boot flags no table has: such a disk has no table.
        if (records[i].bootIndicator != 0 && records[i].bootIndicator != 0x80)
            return table;
    }
    for (const MbrPartitionRecord& r : records)
        if (r.type == kProtectiveGptType) {
            table.kind = DiskLabelKind::Gpt;
            return table;
        }
    table.kind = DiskLabelKind::Dos;
    char id[16];
    // The signature is little-endian, so bytes 78 56 34 12 give "0x12345678".
    std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(LoadLE32(sector + kDiskSignatureOffset)));
    table.labelId = id;
    for (unsigned i = 0; i < 4; ++i) {
        const MbrPartitionRecord& r = records[i];
        // Unused entries and zero-length entries are not partitions.
        if (r.type == 0 || r.sectorCount == 0)
            continue;
        if (IsExtendedType(r.type)) {
            if (table.extended.present)
                continue; // a second container is not followed
            table.extended.present = true;
            table.extended.slot = i;
            table.extended.start = r.relativeStart;
            table.extended.count = r.sectorCount;
            table.extended.type = r.type;
            continue;
        }
        DosPartition p;
        p.start = r.relativeStart;
        p.count = r.sectorCount;
        p.type = r.type;
        p.active = r.bootIndicator == 0x80;
        p.primary = true;
        p.slot = i;
        // With 63 sectors per track, a partition at 63 gets slotStart 0, and one at 2048 gets
        // 2048.
        p.slotStart = p.start <= sectorsPerTrack ? 0 : p.start;
        table.partitions.push_back(p);
    }
    if (table.extended.present) {
        bool looped = false;
        for (const CExtendedChain::Link& link :
             CExtendedChain::Read(path, table.extended.start, table.extended.count, &looped)) {
            if (link.partitionCount == 0)
                continue;
            // A chain that links back to an earlier record repeats its partitions: keep
            // each once, and remember that the table is damaged.
            bool repeated = false;
            for (const DosPartition& seen : table.partitions)
                repeated = repeated || (!seen.primary && seen.start == link.partitionStart);
            if (repeated) {
                table.damaged = true;
                continue;
            }
            DosPartition p;
            p.start = link.partitionStart;
            p.count = link.partitionCount;
            p.type = link.partitionType;
            p.primary = false;
            // The record sector normally lies before its partition; otherwise the partition's own
            // start is used.
            p.slotStart = link.recordSector < p.start ? link.recordSector : p.start;
            table.partitions.push_back(p);
        }
        table.damaged = table.damaged || looped;
    }
    // Primaries and logicals end up in disk order, which SameDosLayout relies on when it compares
    // entries by index.
    std::sort(table.partitions.begin(), table.partitions.end(),
              [](const DosPartition& a, const DosPartition& b) { return a.start < b.start; });
    return table;
}
