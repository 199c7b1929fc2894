// Which disks' tables the executor has edited for the run being queued. The caller
// writes an edited table between queueing the items and starting the run; the engine
// holds what a run writes from the moment its items are queued, so the items on such
// a disk say that its table is written too.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "COrdwell.h"
#include "KSRestoreRecords.h"
#include "vessmar/IDiskEntry.h"
#include "vessmar/IManagerItem.h"

namespace {
constexpr size_t kDevicePrefixChars = 17; // "\\.\PhysicalDrive"
}

void COrdwell::NoteTableEdit(IManagerItem* disk)
{
    IDiskEntry* entry = disk != nullptr ? disk->GetInterfaceT<IDiskEntry>(MomGetTypeNameT<IDiskEntry>()) : nullptr;
    const char* name = entry != nullptr ? entry->GetDeviceName() : nullptr;
    if (name == nullptr || std::strlen(name) <= kDevicePrefixChars)
        return;
    const auto number = static_cast<unsigned>(std::strtoul(name + kDevicePrefixChars, nullptr, 10));
    if (std::find(editedDisks_.begin(), editedDisks_.end(), number) == editedDisks_.end())
        editedDisks_.push_back(number);
}

void COrdwell::MarkTableWritten(void* target) const
{
    auto* record = static_cast<_KS_RESTORE_TARGET*>(target);
    if (record != nullptr &&
        std::find(editedDisks_.begin(), editedDisks_.end(), record->DiskNumber) != editedDisks_.end())
        record->TableWritten = 1;
}
