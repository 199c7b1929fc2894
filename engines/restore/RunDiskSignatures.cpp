#include "RunDiskSignatures.h"

#include <algorithm>
#include <map>

#include "CLogWriter.h"
#include "CRestore.h"
#include "CVolumeRestorer.h"
#include "KSMasterBootRecord.h"
#include "KSVolume.h"
#include "LittleEndian.h"

namespace {

// The signatures the disks the engine sees carry before the run, by disk number.
std::map<unsigned, uint32_t> SeenDiskSignatures(CRestore& engine)
{
    std::map<unsigned, uint32_t> seen;
    const RestoreServices& services = engine.Services();
    if (services.disks == nullptr || services.fixups.diskSignature == nullptr)
        return seen;
    for (const unsigned disk : services.disks->DiskNumbers())
        seen[disk] = services.fixups.diskSignature(disk);
    return seen;
}

// The signature a whole-disk item's boot record brings: the one in the image disk's
// stored first sector, which the restored systems were started with. A set that
// cannot be read now fails the item itself, before its boot record reaches the disk;
// a track whose file is not where the set lies (it is not asked for here) leaves the
// volume record's, which the backup took from the same disk.
bool StoredSignature(CRestore& engine, size_t index, const _KS_RESTORE_TARGET& target, uint32_t& signature)
{
    CVolumeRestorer reader(engine, static_cast<uint32_t>(index), false);
    _KS_VOLUME volume;
    if (reader.OpenSet() != 0 || reader.ImageDiskVolume(target, volume) != 0)
        return false;
    std::vector<unsigned char> track;
    if (reader.ReadImageBootTrack(volume, track) != 0) {
        CLogWriter::Log("The stored boot record of disk %u is not readable yet: its volume record's signature.",
                        static_cast<unsigned>(target.DiskNumber));
        signature = volume.DiskSignature;
        return true;
    }
    signature = LoadLE32(track.data() + KS_MBR_SIGNATURE_OFFSET);
    return true;
}

// A clone's boot-track item: a live source and a target both from sector 0.
bool IsCloneBootTrack(const _KS_RESTORE_OPERATION& operation)
{
    if (static_cast<const _KS_VOLUME*>(operation.Source)->Magic == KS_VOLUME_MAGIC)
        return false;
    const auto& source = *static_cast<const _KS_RESTORE_TARGET*>(operation.Source);
    const auto& target = *static_cast<const _KS_RESTORE_TARGET*>(operation.Target);
    return source.FirstSector == 0 && target.FirstSector == 0 && target.SectorCount != 0;
}

} // namespace

uint32_t UnusedDiskSignature(uint32_t moment, const std::vector<uint32_t>& taken)
{
    uint32_t signature = moment;
    while (signature == 0 || std::find(taken.begin(), taken.end(), signature) != taken.end())
        ++signature;
    return signature;
}

void DecideRunDiskSignatures(CRestore& engine)
{
    engine.ForgetRunSignatures();
    const std::map<unsigned, uint32_t> seen = SeenDiskSignatures(engine);
    std::map<unsigned, uint32_t> decided;
    const std::vector<_KS_RESTORE_OPERATION>& queue = engine.Queue();
    for (size_t index = 0; index < queue.size(); ++index) {
        const auto& target = *static_cast<const _KS_RESTORE_TARGET*>(queue[index].Target);
        const unsigned disk = target.DiskNumber;
        const bool wholeDisk = target.SectorCount == 0;
        const bool bootTrack = !wholeDisk && IsCloneBootTrack(queue[index]);
        if (!wholeDisk && !bootTrack)
            continue;
        uint32_t wanted = 0;
        if (bootTrack) {
            const auto own = seen.find(disk);
            wanted = own != seen.end() ? own->second : 0;
        } else if (!engine.DiskMode() && !StoredSignature(engine, index, target, wanted)) {
            CLogWriter::Log("The signature of disk %u is read from the disk.", disk);
            continue;
        }
        // What the other disks carry when the run ends: their own, or what the run
        // gives them.
        std::vector<uint32_t> taken;
        for (const auto& other : seen)
            if (other.first != disk)
                taken.push_back(other.second);
        for (const auto& other : decided)
            if (other.first != disk)
                taken.push_back(other.second);
        const bool duplicate = wanted != 0 && std::find(taken.begin(), taken.end(), wanted) != taken.end();
        if (wholeDisk && engine.DiskMode()) {
            wanted = UnusedDiskSignature(NewDiskSignature(), taken);
        } else if (duplicate) {
            const uint32_t fresh = UnusedDiskSignature(NewDiskSignature(), taken);
            CLogWriter::Log("Another disk carries the signature 0x%08X: disk %u gets 0x%08X.",
                            static_cast<unsigned>(wanted), disk, static_cast<unsigned>(fresh));
            wanted = fresh;
        } else if (bootTrack) {
            continue; // the target keeps its own
        }
        decided[disk] = wanted;
    }
    for (const auto& decision : decided)
        engine.DecideRunSignature(decision.first, decision.second);
}
