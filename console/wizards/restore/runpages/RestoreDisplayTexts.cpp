/*
 * Turns image volumes, existing partition records and planned layout entries into the strings a
 * restore summary shows: label, path, file-system name, size and the target disk's name. Sizes
 * come from 512-byte sectors. Planned sizes depend on the target's sectors per track, which come
 * from the target item's geometry.
 */
#include "RestoreDisplayTexts.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "FileSystemChangeNotes.h"
#include "ItemQuery.h"
#include "RestoreTargetRecords.h"
#include "SourceVolumeFacts.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "TagRestoreInfo.h"
#include "WizardText.h"
#include "layout/PlannedPartition.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IManagerItem.h"

namespace RestoreDisplayTexts {

std::string VolumeLabel(const _KS_VOLUME& v)
{
    // At most 64 label units are copied, and the zeroed buffer keeps the result terminated.
    wchar_t wide[65] = {};
    for (size_t i = 0; i < 64 && v.Label[i] != 0; ++i)
        wide[i] = static_cast<wchar_t>(v.Label[i]);
    // Setting the locale from the environment makes wcstombs convert under it. A label that cannot
    // be converted gives an empty string.
    std::setlocale(LC_ALL, "");
    char text[261] = {};
    if (std::wcstombs(text, wide, 260) == static_cast<size_t>(-1))
        return std::string();
    return ToDisplayText(text);
}

std::string ImagePath(const char* path)
{
    // A null path gives an empty string.
    return path != nullptr ? ToDisplayText(path) : std::string();
}

std::string FileSystemName(uint32_t kind, int partitionType)
{
    return GetFileSystem(static_cast<enumFILE_SYSTEM_TYPE>(kind), partitionType);
}

std::string SizeOfSectors(uint64_t sectors)
{
    // Sectors count as 512 bytes. For example, 2048 sectors become 1048576 bytes.
    return GetFileSizeString(static_cast<long long>(sectors * 512));
}

uint64_t PlannedSectors(const AddPartitionParam& p, const TagRestoreInfo& info)
{
    // The target item is the disk (whole-disk restore) or a partition on it.
    IManagerItem* item = info.pTargetItem;
    // The target item is tried first and then its parent. If neither has a geometry, 63 sectors
    // per track are assumed.
    IDiskGeometry* geometry = QueryItem<IDiskGeometry>(item);
    if (geometry == nullptr && item != nullptr)
        geometry = QueryItem<IDiskGeometry>(item->GetParent());
    const uint64_t sectorsPerTrack = geometry != nullptr ? geometry->GetSectorsPerTrack() : 63;
    return PlannedPartitionSectors(p, sectorsPerTrack);
}

std::string PlannedSize(const AddPartitionParam& p, const TagRestoreInfo& info)
{
    return SizeOfSectors(PlannedSectors(p, info));
}

std::string TargetDiskName(const TagRestoreInfo& info)
{
    const bool partition = info.bDiskRestore == 0 && info.bMbrOnly == 0;
    // A partition restore's disk is used as it comes. A disk or boot-record restore's disk is
    // lowered by 1, with 0 kept as 0.
    const unsigned long long index = partition ? info.nTargetDisk : info.nTargetDisk > 0 ? info.nTargetDisk - 1ull : 0;
    return DiskName(index);
}

RestoredPartitionLines PlannedEntry(const TagRestoreInfo& info, size_t i)
{
    const TagRSPartitionInfo& e = info.plannedLayout[i];
    RestoredPartitionLines lines;
    // Planned entries show '*' as their drive letter, and existing ones a blank.
    lines.driveLetter = '*';
    if (i < info.volumes.size() && info.volumes[i] != nullptr)
        lines.label = VolumeLabel(*info.volumes[i]);
    // The plan's file system is used unless a source volume is present to work out the one the
    // restore writes.
    uint32_t kind = e.addParam.FileSystem;
    if (i < info.volumes.size() && info.volumes[i] != nullptr) {
        // The file system the restore writes, which the plan's may not name.
        const _KS_VOLUME& v = *info.volumes[i];
        const uint64_t sectors = e.addParam.LastSector - e.addParam.FirstSector + 1;
        kind = SourceVolumeFacts::RestoredKind(v, sectors, static_cast<enumFILE_SYSTEM_TYPE>(kind),
                                               RestoreSectorBySector(v));
        lines.notes = FileSystemChangeNotes::For(v, static_cast<enumFILE_SYSTEM_TYPE>(kind), e.u8Active != 0, sectors,
                                                 RestoreSectorBySector(v));
    }
    lines.fileSystem = FileSystemName(kind, int(e.u32PartitionType));
    lines.size = PlannedSize(e.addParam, info);
    return lines;
}

RestoredPartitionLines ExistingPartition(const __PARTITION_INFO_CMD& record, const std::string& disk)
{
    RestoredPartitionLines lines;
    lines.disk = disk;
    lines.driveLetter = ' ';
    // The record's label may fill its array with no terminator, so strnlen bounds the copy by the
    // array's size.
    const std::string label(record.VolumeLabel, strnlen(record.VolumeLabel, sizeof record.VolumeLabel));
    lines.label = ToDisplayText(label.c_str());
    lines.fileSystem = FileSystemName(record.FileSystemType, record.PartitionType);
    lines.size = SizeOfSectors(record.SectorCount);
    return lines;
}

} // namespace RestoreDisplayTexts
