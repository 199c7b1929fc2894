// What a restore changes on its own, said before it runs, on the partition edit page
// and in the summary alike: a volume laid out anew as another FAT type, and the boot
// code of such a volume, which starts nothing until a boot loader is installed again.
#pragma once

#include <string>
#include <vector>

#include "KSVolume.h"
#include "vessmar/FileSystemType.h"

namespace FileSystemChangeNotes {

// The notes for volume v written as the kind written, onto a partition made active or
// not: none where the volume keeps its file system.
std::vector<std::string> For(const _KS_VOLUME& v, enumFILE_SYSTEM_TYPE written, bool makeActive);

} // namespace FileSystemChangeNotes
