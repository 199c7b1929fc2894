#include "NewPartitionWipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// 1 MiB at the start reaches past a FAT32 volume's reserved sectors and the boot
// sector of a volume that began up to a cylinder later than the new partition.
constexpr uint64_t kHeadSectors = 2048;
constexpr uint64_t kTailSectors = 8;

bool Zero(int fd, uint64_t first, uint64_t sectors)
{
    const std::vector<unsigned char> zeros(static_cast<size_t>(sectors * 512), 0);
    size_t done = 0;
    while (done < zeros.size()) {
        const ssize_t put =
            pwrite(fd, zeros.data() + done, zeros.size() - done, static_cast<off_t>(first * 512 + done));
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

bool WipeNewPartition(const std::string& path, uint64_t start, uint64_t count)
{
    if (count == 0)
        return true;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const uint64_t head = std::min(count, kHeadSectors);
    const uint64_t tail = std::min(count - head, kTailSectors);
    bool ok = Zero(fd, start, head) && Zero(fd, start + count - tail, tail);
    ok = fsync(fd) == 0 && ok;
    close(fd);
    return ok;
}
