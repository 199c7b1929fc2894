/*
 * Builds the engine's default services, filling each slot with the image factory, the CRT thread
 * start, the system fixups, a disk map and the NTFS and FAT copier and resizer entry points.
 */
#include "RestoreServices.h"

#include <process.h>

#include "CDiskMapRestoreDisks.h"
#include "IBrasketModule.h"
#include "IKSCofran.h"
#include "LivePartitionIndex.h"
#include "Mirrane.h"
#include "Stretta.h"
#include "SystemFixups.h"

namespace {
// Hands the FAT copier out through OpenModuleT under its module name each time it is called.
IBrasketModule* OpenBrasket() { return OpenModuleT<IBrasketModule>("Brasket"); }
}

RestoreServices DefaultRestoreServices()
{
    // Static, so the pointer stored in every returned copy of the services stays valid.
    static CDiskMapRestoreDisks disks;
    RestoreServices services{};
    services.createImage = KSCreateObjectImg;
    services.startThread = _beginthreadex;
    services.updateSystemForPartOpt = UpdateSystemForPartOpt;
    services.updateSystemForDiskOpt = UpdateSystemForDiskOpt;
    services.updateBootIni = UpdateBootIniAfterRun;
    services.fixups = DefaultFixupServices();
    services.disks = &disks;
    services.resizeNtfs = StrettaVolume;
    services.copyNtfs = CopyNTFSVolume;
    services.openFatCopier = OpenBrasket;
    services.livePartitionIndex = LivePartitionIndex;
    services.ntfsResizerCanRun = StrettaCanRun;
    services.ntfsCopierCanRun = MirraneCanRun;
    return services;
}
