/*
 * Turns the volume records of an image version into the texts the lists show, and fetches those
 * records through a command object. Row texts come from one record alone; grouping orders record
 * positions by disk; fetching first asks the chosen group for a count, then for that many records.
 */
#include "ImageVolumeRows.h"

#include <algorithm>
#include <map>

#include "ITasque.h"
#include "ImagePath.h"
#include "ListText.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"

namespace {

constexpr size_t kImagePathCharacters = 272;
// Label measured in char16_t units.
constexpr size_t kLabelUnits = sizeof(_KS_VOLUME::Label) / sizeof(char16_t);

} // namespace

VolumeRowTexts ImageVolumeRowTexts(const _KS_VOLUME& volume, bool replaceNegativeUnused)
{
    VolumeRowTexts out;
    out.partition = "*: " + ListLabelText(volume.Label, kLabelUnits);
    out.type = GetFileSystem(GetFileSysTypeFromVoltype(volume.FileSystem), volume.PartitionType);
    // Cast to signed so that used > total can be tested and total - used can come out negative.
    // Sizes are sectors of 512 bytes: 2048 sectors give 1048576 bytes.
    const long long total = static_cast<long long>(volume.TotalSectors);
    const long long used = static_cast<long long>(volume.UsedSectors);
    out.size = GetFileSizeString(total * 512);
    out.used = GetFileSizeString(used * 512);
    out.unused = replaceNegativeUnused && used > total ? "0.00KB" : GetFileSizeString((total - used) * 512);
    // Bit 0x01 of Flags gives Active and bit 0x20 gives Primary; each is tested on its own.
    out.status = (volume.Flags & 0x01) != 0 ? "Active" : "None";
    out.priLog = (volume.Flags & 0x20) != 0 ? "Primary" : "Logical";
    return out;
}

std::vector<ImageDiskVolumes> GroupImageVolumes(const std::vector<_KS_VOLUME>& volumes)
{
    // std::map orders disks lowest first, and the indices keep array order: disks 0, 0, 2, 0 give
    // disk 0 with 0, 1, 3 and disk 2 with 2.
    std::map<int, std::vector<size_t>> byDisk;
    for (size_t i = 0; i < volumes.size(); ++i)
        byDisk[volumes[i].DiskNumber].push_back(i);
    std::vector<ImageDiskVolumes> out;
    for (auto& [disk, records] : byDisk)
        out.push_back(ImageDiskVolumes{disk, records});
    return out;
}

std::vector<_KS_VOLUME> FetchImageVolumes(ITasque* cmd, const char* path, _KS_VERSION* version, bool checkGroup,
                                          int* lastCount, unsigned long* failure)
{
    // Outputs are zeroed first, so a missing argument returns an empty vector with count and
    // failure left at 0.
    if (lastCount != nullptr)
        *lastCount = 0;
    if (failure != nullptr)
        *failure = 0;
    std::vector<_KS_VOLUME> volumes;
    if (cmd == nullptr || path == nullptr || version == nullptr)
        return volumes;
    std::vector<wchar_t> wide = WidePathFor(path, kImagePathCharacters);
    long count = 0;
    unsigned long result = 0;
    if (checkGroup) {
        int n = 0;
        // The set and version are given to the group before the count query; the check group
        // counts in int, the restore group in unsigned long.
        cmd->CheckSetImgInfo(version, wide.data());
        result = cmd->CheckGetImgVolumes(nullptr, 0, &n, version);
        count = n;
    } else {
        unsigned long n = 0;
        cmd->RestoreSetImgInfo(version, wide.data());
        result = cmd->RestoreGetImgVolumes(nullptr, 0, &n, version);
        count = static_cast<long>(n);
    }
    if (lastCount != nullptr)
        *lastCount = static_cast<int>(count);
    if (count < 1) {
        // Asked for the count alone, a group may answer "no room" with the count set:
        // only a call that gave no count failed.
        if (failure != nullptr)
            *failure = result;
        return volumes;
    }
    // Records start zeroed. The second call fills them and may report fewer, which shrinks the
    // vector; a larger or negative count is ignored.
    volumes.assign(static_cast<size_t>(count), _KS_VOLUME{});
    long fetched = count;
    if (checkGroup) {
        int n = static_cast<int>(count);
        result = cmd->CheckGetImgVolumes(volumes.data(), static_cast<unsigned long>(count), &n, version);
        fetched = n;
    } else {
        unsigned long n = static_cast<unsigned long>(count);
        result = cmd->RestoreGetImgVolumes(volumes.data(), static_cast<unsigned long>(count), &n, version);
        fetched = static_cast<long>(n);
    }
    // Any failure of the second call drops every record.
    if (result != 0) {
        if (failure != nullptr)
            *failure = result;
        volumes.clear();
        return volumes;
    }
    if (fetched >= 0 && fetched < count)
        volumes.resize(static_cast<size_t>(fetched));
    return volumes;
}
