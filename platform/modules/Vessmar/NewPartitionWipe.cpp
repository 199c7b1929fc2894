#include "NewPartitionWipe.h"

#include <algorithm>
#include <vector>

#include "VessmarSystem.h"

namespace {

// 1 MiB at the start reaches past a FAT32 volume's reserved sectors and the boot
// sector of a volume that began up to a cylinder later than the new partition.
constexpr uint64_t kHeadSectors = 2048;
constexpr uint64_t kTailSectors = 8;

bool Zero(CDiskFile& disk, uint64_t first, uint64_t sectors)
{
    const std::vector<unsigned char> zeros(static_cast<size_t>(sectors * 512), 0);
    return sectors == 0 || disk.Write(first, static_cast<unsigned>(sectors), zeros.data());
}

} // namespace

bool WipeNewPartition(const std::string& path, uint64_t start, uint64_t count)
{
    if (count == 0)
        return true;
    CDiskFile disk(path, true);
    if (!disk.IsOpen())
        return false;
    const uint64_t head = std::min(count, kHeadSectors);
    const uint64_t tail = std::min(count - head, kTailSectors);
    const bool ok = Zero(disk, start, head) && Zero(disk, start + count - tail, tail);
    return disk.Flush() && ok;
}
