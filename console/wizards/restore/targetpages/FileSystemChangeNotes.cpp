#include "FileSystemChangeNotes.h"

#include "FatGrowInPlace.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "SourceVolumeFacts.h"

namespace FileSystemChangeNotes {

namespace {
std::string SizeOf(uint64_t sectors)
{
    return GetFileSizeString(static_cast<long long>(sectors * 512));
}
} // namespace

std::vector<std::string> For(const _KS_VOLUME& v, enumFILE_SYSTEM_TYPE written, bool makeActive,
                             uint64_t partitionSectors, bool sectorBySector)
{
    std::vector<std::string> notes;
    // A volume the restore cannot grow is copied as it stands: the partition's rest is
    // said, never left unused without a word.
    if (RestoreKeepsVolumeSize(v, partitionSectors, sectorBySector))
        notes.push_back("The volume keeps its size of " + SizeOf(v.TotalSectors) + "; the other " +
                        SizeOf(partitionSectors - v.TotalSectors) + " of the partition will stay unused.");
    const enumFILE_SYSTEM_TYPE own = SourceVolumeFacts::Kind(v);
    const bool fat = own == FILE_SYSTEM_FAT16 || own == FILE_SYSTEM_FAT32;
    if (!fat || written == own)
        return notes;
    notes.push_back("The file system will change from " + GetFileSystem(own, v.PartitionType) + " to " +
                    GetFileSystem(written, 0) + ".");
    // The volume laid out anew gets boot code of its own that starts nothing: a system
    // the source volume started (it was active) or one the partition is made active
    // for needs its boot loader again.
    if (SourceVolumeFacts::IsActive(v) || makeActive)
        notes.push_back("A system on it will not start until its boot loader is installed again.");
    return notes;
}

} // namespace FileSystemChangeNotes
