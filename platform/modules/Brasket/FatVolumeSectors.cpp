/*
 * Wraps IDevice sector reads and writes, copies between devices through one reused buffer, and
 * counts copied clusters for a progress watch that can stop the copy.
 */
#include "FatVolumeSectors.h"

#include <algorithm>

namespace {
constexpr uint64_t kCopyChunkSectors = 2048; // 1 MiB
}

bool ReadVolumeSectors(IDevice& device, void* buffer, uint64_t sector, uint64_t count)
{
    // A count of 0 succeeds without calling the device; a nonzero device answer is success.
    return count == 0 || device.ReadSector(static_cast<unsigned char*>(buffer), static_cast<long long>(sector),
                                           static_cast<long long>(count)) != 0;
}

bool WriteVolumeSectors(IDevice& device, const void* data, uint64_t sector, uint64_t count)
{
    // IDevice takes a writable buffer; no device of ours changes it.
    return count == 0 ||
           device.WriteSector(const_cast<unsigned char*>(static_cast<const unsigned char*>(data)),
                              static_cast<long long>(sector), static_cast<long long>(count)) != 0;
}

bool CopyVolumeSectors(IDevice& from, uint64_t fromSector, IDevice& to, uint64_t toSector, uint64_t count)
{
    // Sized to the smaller of count and one chunk: 5000 sectors go as 2048, 2048 and 904 through a
    // 1 MiB buffer.
    std::vector<unsigned char> chunk(size_t(std::min(count, kCopyChunkSectors)) * 512);
    for (uint64_t done = 0; done < count;) {
        const uint64_t n = std::min(kCopyChunkSectors, count - done);
        if (!ReadVolumeSectors(from, chunk.data(), fromSector + done, n) ||
            !WriteVolumeSectors(to, chunk.data(), toSector + done, n))
            return false;
        done += n;
    }
    return true;
}

bool CClusterCopyCount::Add(uint64_t clusters)
{
    done_ = std::min(total_, done_ + clusters);
    // Once stopped, the watch is not asked again and every later Add answers false.
    if (!stopped_ && watch_ != nullptr && !watch_->Tick(done_, total_))
        stopped_ = true;
    return !stopped_;
}
