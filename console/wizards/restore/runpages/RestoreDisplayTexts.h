// The pieces of the restore summaries as the user reads them: the image path and the
// volume label converted for display, the file-system name and the size.
#pragma once

#include <cstdint>
#include <string>

#include "KSDiskInfo.h"
#include "KSVolume.h"
#include "RestoreSummaryTexts.h"
#include "vessmar/AddPartitionParam.h"

struct TagRestoreInfo;

namespace RestoreDisplayTexts {

// The volume's UTF-16 label as multibyte text under the environment's locale (at
// most 260 bytes), converted for display.
std::string VolumeLabel(const _KS_VOLUME& v);
std::string ImagePath(const char* path);
std::string FileSystemName(uint32_t kind, int partitionType);
std::string SizeOfSectors(uint64_t sectors);
// The sectors of the partition that p plans on the wizard's target disk, as the restore
// engine gets them, and their size as text.
uint64_t PlannedSectors(const AddPartitionParam& p, const TagRestoreInfo& info);
std::string PlannedSize(const AddPartitionParam& p, const TagRestoreInfo& info);
// The wizard's target disk as every page names it ("Disk 2"): the record keeps a
// partition restore's disk counted from 0 and a whole disk's or boot record's from 1.
std::string TargetDiskName(const TagRestoreInfo& info);
// Planned partition i of a whole-disk restore, restored from volume i (no disk number:
// the caller's).
RestoredPartitionLines PlannedEntry(const TagRestoreInfo& info, size_t i);
// The existing partition a partition restore overwrites, as the target partition page
// read it (no drive letter).
RestoredPartitionLines ExistingPartition(const __PARTITION_INFO_CMD& record, const std::string& disk);

} // namespace RestoreDisplayTexts
