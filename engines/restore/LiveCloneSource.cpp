/*
 * Opens the live source partition of a clone. The constructor looks up the partition's index on
 * its disk through the engine's service, writes the disk and index into the reader's item, and
 * builds the device from that item. Open then reports a failed lookup first, the device's own
 * failure next, and a missing volume record last.
 */
#include "LiveCloneSource.h"

#include "CLogWriter.h"
#include "CRestore.h"
#include "KSResult.h"
#include "RestoreKinds.h"

using namespace restore_kinds;

// The reader needs the disk and the partition's index alone.
bool CLiveCloneSource::FillItem(const CRestore& engine, const _KS_RESTORE_TARGET& source, uint32_t item[19])
{
    // With no lookup service the index is -1, so the source counts as not found.
    const long index = engine.Services().livePartitionIndex != nullptr
                           ? engine.Services().livePartitionIndex(source.DiskNumber, source.FirstSector)
                           : -1;
    item[16] = source.DiskNumber;
    // A negative index still stores 0 so the item is fully filled; found_ carries the failure to
    // Open.
    item[17] = index < 0 ? 0 : static_cast<uint32_t>(index);
    return index >= 0;
}

CLiveCloneSource::CLiveCloneSource(const CRestore& engine, const _KS_RESTORE_TARGET& source)
    : found_(FillItem(engine, source, item_)), device_(item_, engine, 0)
{
}

unsigned long CLiveCloneSource::Open()
{
    if (!found_) {
        CLogWriter::Log("The clone's source partition is not found.");
        return KS_RESULT(KS_MODULE_RESTORE, kNotFound);
    }
    if (device_.Open() == 0)
        return device_.LastResult();
    if (device_.Volume() == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, kReadFailed);
    return 0;
}
