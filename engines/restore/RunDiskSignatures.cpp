#include "RunDiskSignatures.h"

#include "CLogWriter.h"
#include "CRestore.h"
#include "CVolumeRestorer.h"

void DecideRunDiskSignatures(CRestore& engine)
{
    engine.ForgetRunSignatures();
    const std::vector<_KS_RESTORE_OPERATION>& queue = engine.Queue();
    for (size_t index = 0; index < queue.size(); ++index) {
        const auto& target = *static_cast<const _KS_RESTORE_TARGET*>(queue[index].Target);
        if (target.SectorCount != 0)
            continue;
        if (engine.DiskMode()) {
            engine.DecideRunSignature(target.DiskNumber, NewDiskSignature());
            continue;
        }
        // The set is read as the item will read it; a set that cannot be read now
        // fails the item itself, before its boot record reaches the disk.
        CVolumeRestorer reader(engine, static_cast<uint32_t>(index), false);
        _KS_VOLUME volume;
        if (reader.OpenSet() != 0 || reader.ImageDiskVolume(target, volume) != 0) {
            CLogWriter::Log("The signature of disk %u is read from the disk.", static_cast<unsigned>(target.DiskNumber));
            continue;
        }
        engine.DecideRunSignature(target.DiskNumber, volume.DiskSignature);
    }
}
