// The restorer's dispatch and the partition restore's set-up: which road an
// operation takes, the set opened once for its tables, the target found and checked.
#include "CVolumeRestorer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "CLogWriter.h"
#include "CRawDisk.h"
#include "FatGrowInPlace.h"
#include "FatLayout.h"
#include "KSResult.h"
#include "LittleEndian.h"
#include "RestoreKinds.h"
#include "RestoreRoad.h"
#include "RestoreTargetLookup.h"

using namespace restore_kinds;

CVolumeRestorer::CVolumeRestorer(CRestore& engine, uint32_t index, bool mayAsk)
    : engine_(engine), index_(index), mayAsk_(mayAsk), imagePath_(engine.ImagePath()), version_(engine.Version())
{
}

CVolumeRestorer::~CVolumeRestorer()
{
    if (image_ != nullptr)
        image_->Release();
}

unsigned long CVolumeRestorer::Run(const _KS_RESTORE_OPERATION& operation)
{
    const auto* volume = static_cast<const _KS_VOLUME*>(operation.Source);
    const auto* target = static_cast<const _KS_RESTORE_TARGET*>(operation.Target);
    const bool imageSource = volume->Magic == KS_VOLUME_MAGIC;
    if (!imageSource && target->SectorCount != 0)
        return RunClone(*static_cast<const _KS_RESTORE_TARGET*>(operation.Source), *target, operation.Option);
    unsigned long result = OpenSet();
    if (result != 0)
        return result;
    _KS_VOLUME source;
    std::memcpy(&source, volume, sizeof source);
    if (target->SectorCount == 0)
        result = RestoreWholeDisk(*target);
    else
        result = RestoreOntoPartition(source, *target, operation.Option);
    engine_.Notify(KS_RESTORE_MSG_DONE, nullptr);
    return result;
}

unsigned long CVolumeRestorer::OpenSet()
{
    void* object = nullptr;
    // Without its image object the operation cannot run: never "success".
    if (engine_.Services().createImage(0x10000, 1, &object) != 0 || object == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_NO_MEMORY);
    image_ = static_cast<IKSCofran*>(object);
    if (imagePath_.empty())
        return KS_RESULT(KS_MODULE_RESTORE, kNoImage);
    unsigned long result = image_->OpenCofran(imagePath_.c_str(), 0, engine_.Password(), engine_.PasswordBytes());
    if (result != 0)
        return result;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    result = image_->GetCofranInfo(&info);
    if (result == 0) {
        std::memcpy(setId_, info.SetId, sizeof setId_);
        // A chain broken by a file that is not where the set lies is not the end: the
        // walk asks the caller for each file it needs.
        if (info.LabelCount == 0 && KSResultKind(result = image_->CheckCofranVer(&version_)) == kChainBroken)
            result = 0;
    }
    if (result == 0) {
        try {
            versions_.resize(info.VersionCount);
        } catch (const std::bad_alloc&) {
            result = KS_RESULT(KS_MODULE_RESTORE, KS_KIND_NO_MEMORY);
        }
    }
    if (result == 0 && !versions_.empty())
        result = image_->GetBackupVer(versions_.data(), static_cast<unsigned long>(versions_.size()));
    if (result == 0) {
        unsigned long files = 16;
        for (const _KS_VERSION& v : versions_)
            files += v.FileCount;
        names_.resize(files);
        // The name table serves the file requests only; a set without one still restores.
        if (image_->GetBackupImgNameInfo(names_.data(), files) != 0)
            names_.clear();
    }
    image_->CloseCofran();
    return result;
}

unsigned long CVolumeRestorer::RefuseImageDisk(const _KS_RESTORE_TARGET& target, uint64_t start, uint64_t sectors)
{
    IRestoreDisks* disks = engine_.Services().disks;
    if (disks == nullptr)
        return 0;
    std::vector<_KS_IMG> files;
    unsigned long result = image_->OpenCofran(imagePath_.c_str(), 0, engine_.Password(), engine_.PasswordBytes());
    if (result != 0)
        return result;
    result = ListSetFiles(files);
    image_->CloseCofran();
    if (result != 0)
        return result;
    for (const _KS_IMG& file : files) {
        const RestoreFilePlace place = disks->PlaceOfFile(file.Path);
        if (!place.onDisk || place.disk != target.DiskNumber)
            continue;
        const bool wholeDisk = place.sectors == 0 || sectors == 0 || start == 0;
        const bool overlap = start < place.start + place.sectors && place.start < start + sectors;
        if (wholeDisk || overlap) {
            CLogWriter::Log("The target lies where the image is.");
            return KS_RESULT(KS_MODULE_RESTORE, kTargetHoldsImage);
        }
    }
    return 0;
}

unsigned long CVolumeRestorer::RestoreOntoPartition(const _KS_VOLUME& volume, const _KS_RESTORE_TARGET& target,
                                                uint32_t option)
{
    _KS_VOLUME source = volume;
    IRestoreDisks* disks = engine_.Services().disks;
    std::vector<RestorePartition> partitions;
    if (disks == nullptr || !disks->ListPartitions(target.DiskNumber, partitions))
        return KS_RESULT(KS_MODULE_RESTORE, kNotFound);
    if (FindRestoreTarget(partitions, target) < 0)
        return KS_RESULT(KS_MODULE_RESTORE, kNotFound);
    const RestoreRoad road = ChooseRestoreRoad(source, target, option);
    // A sector copy never runs past the target.
    if (road == RestoreRoad::kBadVolume || road == RestoreRoad::kSectorCopyTooLong)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    const bool sameSize = RestoresAtSameSize(source, target);
    newFatSize_ = source.SectorsPerFat;
    targetSectors_ = target.SectorCount;
    unsigned long result = RefuseImageDisk(target, target.FirstSector, target.SectorCount);
    if (result != 0)
        return result;
    switch (road) {
    case RestoreRoad::kCopyNtfs:
    case RestoreRoad::kCopyFat:
        return CopyByFileSystem(source, target);
    case RestoreRoad::kGrowNtfs:
        growNtfs_ = true;
        break;
    case RestoreRoad::kGrowFat:
        patchBoot_ = true;
        newFatSize_ = FatSizeFor(source, target.SectorCount);
        break;
    case RestoreRoad::kNoSmallerRoad:
        CLogWriter::Log("A volume of this file system restores only onto a partition of its size or larger.");
        return KS_RESULT(KS_MODULE_RESTORE, kNotBuilt);
    default:
        break;
    }

    CRestoreProgress& progress = engine_.Progress();
    progress.liveRefresh = 1;
    progress.ResetSectorCounter();
    progressTotal_ = (option != 0 || sameSize) ? source.TotalSectors : source.UsedSectors;
    // A volume grown after its sectors are written: the walk fills half of the current
    // percent, the resize the rest.
    if (road == RestoreRoad::kGrowNtfs)
        progressTotal_ *= 2;
    try {
        readBuffer_.resize(kTransferBytes);
        runBuffer_.resize(kTransferBytes);
    } catch (const std::bad_alloc&) {
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_NO_MEMORY);
    }
    uint32_t lastFile = 0;
    if ((result = LocateVolumeFile(source, lastFile)) != 0)
        return result;
    CRawDisk disk;
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", static_cast<unsigned>(target.DiskNumber));
    if (!disk.Open(name))
        return KS_RESULT(KS_MODULE_RESTORE, kOpenFailed);
    if (progress.cancel.load() != 0)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_CANCELLED);
    engine_.sectorRestore = 1;
    CTargetWriter writer(disk, target.FirstSector, target.SectorCount);
    if (!writer.Begin())
        return KS_RESULT(KS_MODULE_RESTORE, kWriteFailed);
    dataStart_ = uint64_t(source.ReservedSectors) + uint64_t(newFatSize_) * source.NumberOfFats + source.RootDirSectors;
    if ((result = WalkVersions(source, writer, lastFile)) != 0)
        return result;
    const bool fat =
        source.FileSystem == KS_FS_FAT12 || source.FileSystem == KS_FS_FAT16 || source.FileSystem == KS_FS_FAT32;
    if (target.PatchHiddenSectors != 0 && writer.HoldsFirstSector() && fat)
        StoreLE32(writer.FirstSector() + 28, static_cast<uint32_t>(target.FirstSector));
    if (patchBoot_ && (result = PatchFatBootArea(source, writer)) != 0)
        return result;
    if (option == 0 && (result = WriteFsInfo(source, writer)) != 0)
        return result;
    // A cancel that came while the last sectors were written still stops the run
    // before the boot sector: a cancelled restore never leaves a volume that looks whole.
    if (progress.cancel.load() != 0)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_CANCELLED);
    // A volume still to be grown keeps its first sector blank: the resize starts from
    // the boot sector's copy in the partition's last sector and writes the first
    // sector last, so that no stop before its end leaves a volume that looks whole.
    if ((result = FinishVolume(source, writer, !growNtfs_)) != 0 || !growNtfs_)
        return result;
    return GrowNtfs(source, target, disk);
}
