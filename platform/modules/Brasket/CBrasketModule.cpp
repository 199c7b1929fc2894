#include "CBrasketModule.h"

#include <cstring>

#include "CFatRelayout.h"
#include "CLogWriter.h"
#include "CPartitionDevice.h"
#include "CSourceVolumeDevice.h"
#include "CTargetVolumeDevice.h"
#include "FatFsInfo.h"
#include "FatStagingSpace.h"
#include "FatVolumeSectors.h"
#include "KSVolume.h"
#include "LittleEndian.h"
#include "ScratchProgress.h"

namespace {
constexpr unsigned kHiddenSectorsAt = 28;
constexpr unsigned kBackupBootAt = 50;     // FAT32: sector of the boot sector's copy
constexpr unsigned kFat32TableSizeAt = 36; // u32, 0 on FAT12/16

bool IsFat32Boot(const unsigned char* boot) { return LoadLE16(boot + 22) == 0 && LoadLE32(boot + kFat32TableSizeAt) != 0; }
unsigned LabelOffset(const unsigned char* boot) { return IsFat32Boot(boot) ? 71 : 43; }

// The volume now starts at the target partition's first sector, and keeps the label
// its boot sector had (a FAT16 volume laid out anew as FAT32 keeps it at another
// place): the boot sector and a FAT32 volume's copy of it say so.
bool FinishBootSector(IDevice& volume, uint64_t firstSector, const unsigned char* before)
{
    unsigned char boot[512];
    if (!ReadVolumeSectors(volume, boot, 0, 1))
        return false;
    StoreLE32(boot + kHiddenSectorsAt, static_cast<uint32_t>(firstSector));
    std::memcpy(boot + LabelOffset(boot), before + LabelOffset(before), 11);
    if (!WriteVolumeSectors(volume, boot, 0, 1))
        return false;
    const uint16_t backup = LoadLE16(boot + kBackupBootAt);
    const bool fat32 = IsFat32Boot(boot);
    if (!fat32 || backup == 0 || backup == 0xFFFF || backup >= LoadLE16(boot + 14))
        return true;
    return WriteVolumeSectors(volume, boot, backup, 1);
}

// A FAT32 volume's information sectors count the free clusters of the volume as it now
// is, whichever road (a copy as it stands, a relayout, a rebuild) laid it out.
bool FinishFsInfo(IDevice& volume)
{
    unsigned char boot[512];
    if (!ReadVolumeSectors(volume, boot, 0, 1))
        return false;
    return RewriteFat32FsInfo(
               boot,
               [&volume](unsigned char* buffer, uint64_t first, uint32_t count) {
                   return ReadVolumeSectors(volume, buffer, first, count);
               },
               [&volume](const unsigned char* data, uint64_t first, uint32_t count) {
                   return WriteVolumeSectors(volume, data, first, count);
               }) != FsInfoRewrite::kFailed;
}

unsigned long LayoutResult(CFatRelayout::Outcome outcome, const CSourceVolumeDevice& source)
{
    switch (outcome) {
    case CFatRelayout::kResized:
        return 0;
    case CFatRelayout::kRefused:
        return BRASKET_SIZE_REFUSED;
    case CFatRelayout::kNotFat:
        return BRASKET_NOT_FAT;
    case CFatRelayout::kCancelled:
        return BRASKET_CANCELLED;
    default:
        return source.ReadFailed() ? BRASKET_READ_FAILED : BRASKET_WRITE_FAILED;
    }
}
}

IObject* CBrasketModule::GetInterface(const char* key)
{
    return key != nullptr && std::strcmp(key, "IBrasketModule") == 0 ? this : nullptr;
}

unsigned long CBrasketModule::CanCopyFatVolume(const _KS_VOLUME* volume, uint64_t targetSectors,
                                               uint32_t wantedFileSystem)
{
    if (volume == nullptr)
        return BRASKET_BAD_ARGUMENT;
    const uint64_t needed =
        FatStagingBytes(FatVolumeShapeOf(*volume), targetSectors, wantedFileSystem == KS_FS_FAT32);
    if (needed == 0)
        return 0;
    const std::string folder = FatStagingFolder();
    const uint64_t available = FreeBytesOfFolder(folder);
    if (available >= needed)
        return 0;
    CLogWriter::Log("The FAT copier stages the volume in %s: it needs %llu bytes there, %llu are free.",
                    folder.c_str(), static_cast<unsigned long long>(needed),
                    static_cast<unsigned long long>(available));
    return BRASKET_TEMP_SPACE;
}

unsigned long CBrasketModule::CopyFatVolume(const KSFatCopyBlock* block, const KSVolumeSource* source)
{
    if (block == nullptr || source == nullptr || source->device == nullptr || source->volumeSectors == 0 ||
        block->sourceSectors != source->volumeSectors || block->target.disk != block->targetAgain.disk ||
        block->target.firstSector != block->targetAgain.firstSector ||
        block->target.sectorCount != block->targetAgain.sectorCount)
        return BRASKET_BAD_ARGUMENT;
    CCallBackOperate progress(block->callback, block->context);
    progress.StartOperation(0, KS_OPERATION_FAT_COPY);
    CPartitionDevice partition(block->target);
    if (partition.Open() == 0)
        return BRASKET_WRITE_FAILED;
    const uint64_t wanted = block->target.sectorCount;
    CSourceVolumeDevice from(*source);
    unsigned char before[512];
    if (!ReadVolumeSectors(from, before, 0, 1))
        return BRASKET_READ_FAILED;
    // The new volume goes straight into the partition, its boot sector last: the
    // operation's percent follows the clusters in use as they are copied.
    CTargetVolumeDevice to(partition);
    CScratchStepWatch watch(progress);
    progress.SetRange(0, 100);
    const CFatRelayout::Outcome outcome =
        CFatRelayout::Lay(from, to, wanted, block->wantedFileSystem == KS_FS_FAT32, &watch);
    if (outcome == CFatRelayout::kRefused || outcome == CFatRelayout::kNotFat)
        CLogWriter::Log("The FAT copier does not lay the volume of %llu sectors onto %llu.",
                        static_cast<unsigned long long>(source->volumeSectors),
                        static_cast<unsigned long long>(wanted));
    const unsigned long result = LayoutResult(outcome, from);
    if (result != 0)
        return result;
    if (!FinishBootSector(to, block->targetFirstSector, before) || !FinishFsInfo(to))
        return BRASKET_WRITE_FAILED;
    if (progress.Cancelled())
        return BRASKET_CANCELLED;
    if (!to.Finish())
        return BRASKET_WRITE_FAILED;
    progress.EndOperation();
    return 0;
}
