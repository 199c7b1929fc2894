/*
 * Keeps a volume's copy in a temporary file made by mkstemp and sized by ftruncate, so sectors
 * never written stay holes that read as zeros. Read and Write move whole 512-byte sectors by
 * offset, bounded by the size last set through Create or Resize. The copy methods fill the file
 * from a device, skipping all-zero chunks or, in CopyUsedFrom, clusters the bitmap leaves unused.
 * WriteInto then walks the file's data stretches with SEEK_DATA and SEEK_HOLE into a target.
 * Create must succeed first: until then fd_ is -1 and Read and Write fail.
 */
#include "CScratchVolume.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr uint64_t kScratchSector = 512;
// The buffer every copy uses, the most sectors one device call covers, and the cap on sectors per
// cluster in CopyUsedFrom.
constexpr uint64_t kScratchChunkSectors = 2048; // 1 MiB

bool AllZero(const unsigned char* data, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

// A null watch never stops a copy; otherwise the watch's answer decides.
bool Told(IScratchWatch* watch, uint64_t done, uint64_t total)
{
    return watch == nullptr || watch->Tick(done, total);
}
}

// After Swap this removes the file the other object held before.
CScratchVolume::~CScratchVolume()
{
    if (fd_ >= 0)
        close(fd_);
    if (!path_.empty())
        unlink(path_.c_str());
}

// A null or empty folder falls back to TMPDIR, then /tmp. If the Resize at the end fails, the file
// stays open and named, so the destructor still removes it.
bool CScratchVolume::Create(const char* folder, uint64_t sectors)
{
    std::string where = folder != nullptr && *folder != '\0' ? folder : "";
    if (where.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        where = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    std::string name = where + "/rvd-volume-XXXXXX";
    // mkstemp replaces the trailing X's in place, so the name needs a writable, zero-terminated
    // buffer.
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    fd_ = mkstemp(text.data());
    if (fd_ < 0)
        return false;
    path_ = text.data();
    return Resize(sectors);
}

void CScratchVolume::Swap(CScratchVolume& other)
{
    std::swap(path_, other.path_);
    std::swap(fd_, other.fd_);
    std::swap(sectors_, other.sectors_);
}

bool CScratchVolume::Resize(uint64_t sectors)
{
    // sectors_ changes only when ftruncate succeeds, so the bounds in Read and Write follow the
    // file's real size; growing adds holes.
    if (fd_ < 0 || ftruncate(fd_, off_t(sectors * kScratchSector)) != 0)
        return false;
    sectors_ = sectors;
    return true;
}

bool CScratchVolume::Read(void* buffer, uint64_t sector, uint64_t count)
{
    // Written as count > sectors_ - sector so the sum cannot overflow: with 40 sectors, sector 39
    // and count 2 fail because 2 > 1.
    if (fd_ < 0 || sector > sectors_ || count > sectors_ - sector)
        return false;
    const size_t bytes = size_t(count * kScratchSector);
    auto* out = static_cast<unsigned char*>(buffer);
    for (size_t done = 0; done < bytes;) {
        // pread may return fewer bytes, so the loop resumes where it stopped; 0 (end of file) or
        // an error fails the whole read.
        const ssize_t n = pread(fd_, out + done, bytes - done, off_t(sector * kScratchSector + done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool CScratchVolume::Write(const void* data, uint64_t sector, uint64_t count)
{
    if (fd_ < 0 || sector > sectors_ || count > sectors_ - sector)
        return false;
    const size_t bytes = size_t(count * kScratchSector);
    const auto* in = static_cast<const unsigned char*>(data);
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = pwrite(fd_, in + done, bytes - done, off_t(sector * kScratchSector + done));
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Chunks that read all zeros are not written and stay holes, which read as zeros only where the
// file held nothing. A count of 0 returns kDone without asking the watch.
CScratchVolume::Outcome CScratchVolume::CopyAllFrom(IDevice& device, uint64_t count, IScratchWatch* watch)
{
    std::vector<unsigned char> chunk(kScratchChunkSectors * kScratchSector);
    for (uint64_t done = 0; done < count;) {
        if (!Told(watch, done, count))
            return kCancelled;
        const uint64_t n = std::min(kScratchChunkSectors, count - done);
        if (device.ReadSector(chunk.data(), static_cast<long long>(done), static_cast<long long>(n)) == 0)
            return kReadFailed;
        if (!AllZero(chunk.data(), size_t(n * kScratchSector)) && !Write(chunk.data(), done, n))
            return kWriteFailed;
        done += n;
    }
    return kDone;
}

CScratchVolume::Outcome CScratchVolume::CopyUsedFrom(const KSVolumeSource& source, IScratchWatch* watch)
{
    const uint64_t spc = source.sectorsPerCluster;
    // A cluster must fit the chunk buffer, since one read covers at least a whole cluster.
    if (source.device == nullptr || spc == 0 || spc > kScratchChunkSectors || source.dataStart > source.volumeSectors)
        return kReadFailed;
    std::vector<unsigned char> chunk(kScratchChunkSectors * kScratchSector);
    // The system area below the data area: every sector.
    for (uint64_t done = 0; done < source.dataStart;) {
        const uint64_t n = std::min(kScratchChunkSectors, source.dataStart - done);
        if (source.device->ReadSector(chunk.data(), static_cast<long long>(done), static_cast<long long>(n)) == 0)
            return kReadFailed;
        if (!AllZero(chunk.data(), size_t(n * kScratchSector)) && !Write(chunk.data(), done, n))
            return kWriteFailed;
        done += n;
    }
    // The clusters in use, contiguous ones read together.
    const uint64_t clusters = std::min(source.bitmapBytes * 8, (source.volumeSectors - source.dataStart) / spc);
    // With 4 sectors per cluster, one run reads at most 512 clusters.
    const uint64_t perChunk = kScratchChunkSectors / spc;
    auto used = [&](uint64_t c) { return (source.bitmap[c / 8] >> (c % 8)) & 1; };
    // The watch is told the clusters copied of those in use: a volume whose data lies
    // at its front is not "done" before its copy has begun.
    uint64_t inUse = 0, copied = 0;
    // The in-use clusters are counted first because they, not all clusters, are the watch's total.
    for (uint64_t c = 0; c < clusters; ++c)
        inUse += used(c);
    for (uint64_t c = 0; c < clusters;) {
        if (!used(c)) {
            ++c;
            continue;
        }
        uint64_t run = 1;
        // Clusters 1 and 2 in use with dataStart 16 and 4 per cluster give one read of 8 sectors
        // at sector 20.
        while (c + run < clusters && run < perChunk && used(c + run))
            ++run;
        if (!Told(watch, copied, inUse))
            return kCancelled;
        const uint64_t sector = source.dataStart + c * spc;
        if (source.device->ReadSector(chunk.data(), static_cast<long long>(sector),
                                      static_cast<long long>(run * spc)) == 0)
            return kReadFailed;
        // A used cluster is written even if it reads all zeros, unlike the system area.
        if (!Write(chunk.data(), sector, run * spc))
            return kWriteFailed;
        c += run;
        copied += run;
    }
    // The last tick reports the whole and lets a cancel at the very end still answer kCancelled;
    // with no cluster in use the watch is told a total of 0.
    return Told(watch, inUse, inUse) ? kDone : kCancelled;
}

CScratchVolume::Outcome CScratchVolume::WriteInto(IDevice& target, uint64_t count, bool onlyChanged,
                                                  IScratchWatch* watch)
{
    // Checked before any write, so a count past the file leaves the target untouched.
    if (count > sectors_)
        return kWriteFailed;
    std::vector<unsigned char> chunk(kScratchChunkSectors * kScratchSector);
    std::vector<unsigned char> there(onlyChanged ? chunk.size() : 0);
    // The target's first sector is zeroed before anything else is written: a write
    // stopped halfway (a cancel, a failure, a killed process) leaves no boot sector,
    // neither the old volume's nor the new one's, over half-written contents.
    bool zeroed = false;
    // Zeroing waits for the first real write and happens once; a failed zero write returns
    // kWriteFailed before any data is written.
    auto zeroFirst = [&]() {
        if (zeroed)
            return true;
        std::vector<unsigned char> zeros(kScratchSector, 0);
        zeroed = target.WriteSector(zeros.data(), 0, 1) != 0;
        return zeroed;
    };
    const off_t end = off_t(count * kScratchSector);
    // Data stretches only: a hole stands for sectors that nobody needs written.
    for (off_t at = 0; at < end;) {
        off_t data = lseek(fd_, at, SEEK_DATA);
        // SEEK_DATA fails past the last data stretch, which ends the walk; a hole past count is
        // cut back to count.
        if (data < 0 || data >= end)
            break;
        off_t hole = lseek(fd_, data, SEEK_HOLE);
        if (hole < 0 || hole > end)
            hole = end;
        uint64_t sector = uint64_t(data) / kScratchSector;
        // Stretch bounds round outward to whole sectors: bytes 4096 to 8192 give sectors 8 up to
        // 16.
        const uint64_t stop = (uint64_t(hole) + kScratchSector - 1) / kScratchSector;
        while (sector < stop) {
            if (!Told(watch, sector, count))
                return kCancelled;
            const uint64_t n = std::min(kScratchChunkSectors, stop - sector);
            if (!Read(chunk.data(), sector, n))
                return kReadFailed;
            // A chunk at sector 0 writes from sector 1 on; a one-sector chunk there writes
            // nothing.
            const uint64_t from = sector == 0 ? 1 : 0; // the first sector goes last
            const size_t skip = size_t(from * kScratchSector), bytes = size_t(n * kScratchSector);
            bool same = false;
            if (onlyChanged && n > from) {
                // A failed read of the target counts as a difference, so that chunk is written.
                same = target.ReadSector(there.data(), static_cast<long long>(sector + from),
                                         static_cast<long long>(n - from)) != 0 &&
                       std::memcmp(there.data(), chunk.data() + skip, bytes - skip) == 0;
            }
            if (!same && n > from &&
                (!zeroFirst() || target.WriteSector(chunk.data() + skip, static_cast<long long>(sector + from),
                                                    static_cast<long long>(n - from)) == 0))
                return kWriteFailed;
            sector += n;
        }
        at = hole;
    }
    if (!Told(watch, count, count))
        return kCancelled;
    // Sector 0 is read from the file even where it is a hole, then written as zeros.
    if (!Read(chunk.data(), 0, 1))
        return kReadFailed;
    return target.WriteSector(chunk.data(), 0, 1) != 0 ? kDone : kWriteFailed;
}
