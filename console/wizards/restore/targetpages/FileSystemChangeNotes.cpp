#include "FileSystemChangeNotes.h"

#include "PartitionRules.h"
#include "SourceVolumeFacts.h"

namespace FileSystemChangeNotes {

std::vector<std::string> For(const _KS_VOLUME& v, enumFILE_SYSTEM_TYPE written, bool makeActive)
{
    const enumFILE_SYSTEM_TYPE own = SourceVolumeFacts::Kind(v);
    const bool fat = own == FILE_SYSTEM_FAT16 || own == FILE_SYSTEM_FAT32;
    if (!fat || written == own)
        return {};
    std::vector<std::string> notes{"The file system will change from " + GetFileSystem(own, v.PartitionType) +
                                   " to " + GetFileSystem(written, 0) + "."};
    // The volume laid out anew gets boot code of its own that starts nothing: a system
    // the source volume started (it was active) or one the partition is made active
    // for needs its boot loader again.
    if (SourceVolumeFacts::IsActive(v) || makeActive)
        notes.push_back("A system on it will not start until its boot loader is installed again.");
    return notes;
}

} // namespace FileSystemChangeNotes
