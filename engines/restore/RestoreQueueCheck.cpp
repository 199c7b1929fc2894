/*
 * Runs the checks made when a restore or clone item is queued, against the engine's services.
 * CheckRestore goes from the target disk's bounds to whether the target lies over the set's image,
 * then to the road ChooseRestoreRoad picks. CheckDiskRestore checks both disks' bounds, then
 * either the plain length of a sector copy or the copier checks a restore would make, reading a
 * live source opened through CLiveCloneSource. Each step returns the first nonzero code, logging
 * why; with no disk service the bounds check passes.
 */
#include "RestoreQueueCheck.h"

#include "CLogWriter.h"
#include "CRestore.h"
#include "CVolumeRestorer.h"
#include "FatLayout.h"
#include "FatVolumeFit.h"
#include "IBrasketModule.h"
#include "KSResult.h"
#include "LiveCloneSource.h"
#include "NtfsVolumeFit.h"
#include "RestoreKinds.h"
#include "RestoreRoad.h"

using namespace restore_kinds;

namespace {
unsigned long Refused(unsigned long kind) { return KS_RESULT(KS_MODULE_RESTORE, kind); }

bool IsFat16Or32(unsigned fileSystem) { return fileSystem == KS_FS_FAT16 || fileSystem == KS_FS_FAT32; }

// An outside copier's "cannot run" as the run would return it.
unsigned long CopierRefused(unsigned long (*canRun)())
{
    // A copier with no can-run function counts as able to run; a nonzero answer gets the mark
    // bits, so 0x5 becomes 0xF0000005.
    const unsigned long answer = canRun != nullptr ? canRun() : 0;
    return answer == 0 ? 0 : answer | kCopierResultMark;
}
}

unsigned long CRestoreQueueCheck::CheckDiskHolds(unsigned disk, uint64_t first, uint64_t sectors)
{
    IRestoreDisks* disks = engine_.Services().disks;
    if (disks == nullptr)
        return 0;
    const uint64_t diskSectors = disks->DiskSectors(disk);
    // Ordered so nothing overflows: first is compared with the disk's size before sectors is
    // compared with what remains after it. With a disk of 1000 sectors, first 900 and sectors 200,
    // 200 exceeds 100 and the item is refused. A size of 0 means the disk is unknown.
    if (diskSectors == 0 || first > diskSectors || sectors > diskSectors - first) {
        CLogWriter::Log("The disk %u does not hold sectors %llu to %llu.", disk, static_cast<unsigned long long>(first),
                        static_cast<unsigned long long>(first + sectors));
        return Refused(kNotFound);
    }
    return 0;
}

unsigned long CRestoreQueueCheck::CheckCopierLoads(unsigned fileSystem)
{
    const RestoreServices& services = engine_.Services();
    bool loads = true;
    if (fileSystem == KS_FS_NTFS)
        loads = services.copyNtfs != nullptr;
    else if (IsFat16Or32(fileSystem))
        loads = services.openFatCopier != nullptr && services.openFatCopier() != nullptr;
    if (!loads) {
        CLogWriter::Log("The copier of file system %u is missing.", fileSystem);
        return Refused(kModuleMissing);
    }
    // Only the NTFS copier is asked whether it can run here.
    const unsigned long runs = fileSystem == KS_FS_NTFS ? CopierRefused(services.ntfsCopierCanRun) : 0;
    if (runs != 0)
        CLogWriter::Log("The NTFS copier cannot run here: %08lX.", runs);
    return runs;
}

unsigned long CRestoreQueueCheck::CheckFatFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target,
                                               uint32_t option)
{
    // A fit that uses the copier still needs temporary space; a fit that does not use the copier
    // needs nothing more.
    if (FatRestoreFits(source, target, option))
        return FatRestoreUsesCopier(source, target, option) ? CheckFatStaging(source, target) : 0;
    CLogWriter::Log("The FAT copier cannot lay the volume of %llu sectors onto %llu.",
                    static_cast<unsigned long long>(source.TotalSectors),
                    static_cast<unsigned long long>(target.SectorCount));
    return Refused(kNotBuilt);
}

unsigned long CRestoreQueueCheck::CheckFatStaging(const _KS_VOLUME& volume, const _KS_RESTORE_TARGET& target)
{
    const RestoreServices& services = engine_.Services();
    IBrasketModule* copier = services.openFatCopier != nullptr ? services.openFatCopier() : nullptr;
    const uint32_t wanted = FatTargetAsksFat32(target) ? KS_FS_FAT32 : 0;
    // Only the temporary-space answer refuses; no copier, or any other answer, passes and is left
    // to the run. wanted is FAT32 when the target asks for it, else 0.
    if (copier == nullptr || copier->CanCopyFatVolume(&volume, target.SectorCount, wanted) != BRASKET_TEMP_SPACE)
        return 0;
    CLogWriter::Log("The temporary folder has too little free space to lay the FAT volume onto %llu sectors.",
                    static_cast<unsigned long long>(target.SectorCount));
    return Refused(kTempSpace);
}

unsigned long CRestoreQueueCheck::CheckNtfsFits(const _KS_VOLUME& source, uint64_t targetSectors)
{
    const uint64_t smallest = SmallestNtfsVolumeSectors(source);
    // Passes when the target reaches either the shrunk minimum or the volume's own size.
    if (targetSectors >= smallest || targetSectors >= source.TotalSectors)
        return 0;
    CLogWriter::Log("The NTFS volume uses %llu sectors and shrinks onto %llu at least; the target has %llu.",
                    static_cast<unsigned long long>(source.UsedSectors), static_cast<unsigned long long>(smallest),
                    static_cast<unsigned long long>(targetSectors));
    return Refused(kNotBuilt);
}

unsigned long CRestoreQueueCheck::CheckVolumeFits(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target,
                                                  uint32_t option, bool builtOnOlderOnes)
{
    switch (ChooseRestoreRoad(source, target, option)) {
    case RestoreRoad::kBadVolume:
        return Refused(KS_KIND_BAD_ARGUMENT);
    case RestoreRoad::kSectorCopyTooLong:
    case RestoreRoad::kNoSmallerRoad:
        CLogWriter::Log("The volume of %llu sectors does not fit the target of %llu.",
                        static_cast<unsigned long long>(source.TotalSectors),
                        static_cast<unsigned long long>(target.SectorCount));
        return Refused(kNotBuilt);
    case RestoreRoad::kCopyNtfs:
    case RestoreRoad::kCopyFat: {
        // The copier roads refuse a version stored as changes to older ones.
        if (builtOnOlderOnes) {
            CLogWriter::Log("A version built on older ones restores only onto a partition of its size.");
            return Refused(kNotBuilt);
        }
        const unsigned long loads = CheckCopierLoads(source.FileSystem);
        if (loads != 0)
            return loads;
        // Only FAT16 or FAT32 reaches here besides NTFS, on the kCopyFat road.
        if (source.FileSystem != KS_FS_NTFS)
            return CheckFatFits(source, target, option);
        return CheckNtfsFits(source, target.SectorCount);
    }
    case RestoreRoad::kGrowNtfs:
        // Growing needs the resizer service and then the resizer's own can-run answer.
        if (engine_.Services().resizeNtfs == nullptr)
            return Refused(kModuleMissing);
        return CopierRefused(engine_.Services().ntfsResizerCanRun);
    default:
        // The sector walk and FAT growth need no module.
        return 0;
    }
}

unsigned long CRestoreQueueCheck::CheckRestore(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target,
                                               uint32_t option)
{
    unsigned long result = CheckDiskHolds(target.DiskNumber, target.FirstSector, target.SectorCount);
    if (result != 0)
        return result;
    CVolumeRestorer set(engine_, 0, false);
    // A set that does not open now (a disc not in the drive) is opened by the run,
    // which can ask for it; where its files lie is known only then. Everything the
    // volume record and the chosen version record say is checked all the same.
    if (set.OpenSet() == 0) {
        result = set.RefuseImageDisk(target, target.FirstSector, target.SectorCount);
        // Only the image-on-target refusal stops the item here; any other result of this check is
        // dropped.
        if (KSResultKind(result) == kTargetHoldsImage)
            return result;
    }
    // A target of 0 sectors is the boot track, for which no volume fit applies.
    if (target.SectorCount == 0)
        return 0;
    return CheckVolumeFits(source, target, option, set.VersionBuiltOnOlderOnes());
}

unsigned long CRestoreQueueCheck::CheckCloneByFileSystem(const _KS_RESTORE_TARGET& source,
                                                         const _KS_RESTORE_TARGET& target)
{
    CLiveCloneSource live(engine_, source);
    unsigned long result = live.Open();
    if (result != 0)
        return result;
    const _KS_VOLUME& volume = live.Volume();
    // Only FAT16, FAT32 and NTFS volumes are cloned by file system.
    if (!IsFat16Or32(volume.FileSystem) && volume.FileSystem != KS_FS_NTFS)
        return Refused(KS_KIND_BAD_ARGUMENT);
    result = CheckCopierLoads(volume.FileSystem);
    if (result != 0)
        return result;
    // The copier lays every volume out anew, whatever the target's size.
    if (IsFat16Or32(volume.FileSystem)) {
        if (PlanFatVolumeLayout(FatVolumeShapeOf(volume), target.SectorCount).fits)
            return CheckFatStaging(volume, target);
        CLogWriter::Log("The FAT copier cannot lay the clone's volume of %llu sectors onto %llu.",
                        static_cast<unsigned long long>(volume.TotalSectors),
                        static_cast<unsigned long long>(target.SectorCount));
        return Refused(kNotBuilt);
    }
    return CheckNtfsFits(volume, target.SectorCount);
}

unsigned long CRestoreQueueCheck::CheckDiskRestore(const _KS_RESTORE_TARGET& source, const _KS_RESTORE_TARGET& target,
                                                   uint32_t option)
{
    unsigned long result = CheckDiskHolds(target.DiskNumber, target.FirstSector, target.SectorCount);
    if (result == 0)
        result = CheckDiskHolds(source.DiskNumber, source.FirstSector, source.SectorCount);
    // A boot-track clone (both starting at sector 0) needs only the bounds.
    if (result != 0 || (source.FirstSector == 0 && target.FirstSector == 0))
        return result;
    // A nonzero option copies sector by sector, so only the lengths matter.
    if (option != 0) {
        // Every sector of the source, never past the target's end.
        if (target.SectorCount < source.SectorCount) {
            CLogWriter::Log("The clone's source of %llu sectors does not fit the target of %llu.",
                            static_cast<unsigned long long>(source.SectorCount),
                            static_cast<unsigned long long>(target.SectorCount));
            return Refused(kNotBuilt);
        }
        return 0;
    }
    return CheckCloneByFileSystem(source, target);
}
