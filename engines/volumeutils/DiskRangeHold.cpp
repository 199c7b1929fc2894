/*
 * Takes and gives back byte-range locks on physical-disk handles, so that a run holds the ranges
 * it writes exclusively and the ranges it reads shared. Hold finds or opens one handle per disk
 * and mode through HandleFor. Take then locks only the parts of each range that the object does
 * not already cover, and records every new lock in a Taken list. When a range is refused, GiveBack
 * and CloseUnused undo exactly what that call added. Release unlocks every span and closes every
 * handle, and all public calls serialize on mutex_.
 */
#include "DiskRangeHold.h"

#include <winioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {

constexpr uint64_t kSectorBytes = 512;
// Sector 0 (the table) and the track behind it that boot code and a boot-record
// restore fill: 63 sectors on every disk that has CHS geometry.
constexpr uint64_t kBootTrackSectors = 63;

// The parts of want that no span of held covers, in order.
template <typename Span>
std::vector<Span> Uncovered(std::vector<Span> held, const Span& want)
{
    // The sweep below only moves at forward, so held must be in ascending order of first sector.
    std::sort(held.begin(), held.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Span> out;
    // Example: held {[0,63), [2048,6144)}, want [6000,6400). [0,63) ends before 6000 and is
    // skipped; [2048,6144) starts before at, so at becomes 6144; the tail gives [6144,6400).
    uint64_t at = want.first;
    for (const Span& span : held) {
        if (span.end <= at)
            continue;
        if (span.first >= want.end)
            break;
        if (span.first > at)
            out.push_back({at, span.first});
        at = std::max(at, span.end);
        if (at >= want.end)
            break;
    }
    if (at < want.end)
        out.push_back({at, want.end});
    return out;
}

// LockFileEx and UnlockFileEx take the byte offset split into 32-bit halves: sector 2048 is
// 1048576 bytes, Offset 0x100000, OffsetHigh 0.
OVERLAPPED OffsetOf(uint64_t sector)
{
    OVERLAPPED at = {};
    const uint64_t bytes = sector * kSectorBytes;
    at.Offset = static_cast<DWORD>(bytes & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(bytes >> 32);
    return at;
}

// The lock length is split the same way: 4096 sectors is 2097152 low, 0 high.
DWORD LowBytes(uint64_t sectors) { return static_cast<DWORD>((sectors * kSectorBytes) & 0xFFFFFFFFu); }
DWORD HighBytes(uint64_t sectors) { return static_cast<DWORD>((sectors * kSectorBytes) >> 32); }

} // namespace

DiskRange BootTrackOf(unsigned disk) { return DiskRange{disk, 0, kBootTrackSectors}; }

DiskHoldResult CDiskRangeHold::HandleFor(unsigned disk, bool exclusive, size_t& index)
{
    // A handle is reused only when both disk and mode match, so a disk that one object both reads
    // and writes has two handles.
    for (index = 0; index < handles_.size(); ++index)
        if (handles_[index].disk == disk && handles_[index].exclusive == exclusive)
            return DiskHoldResult::kHeld;
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", disk);
    const DWORD access = exclusive ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE handle = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A refused open for writing is reported as write protection; every other open failure
        // means the disk is absent.
        if (exclusive && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT))
            return DiskHoldResult::kWriteProtected;
        return DiskHoldResult::kNoDisk;
    }
    if (exclusive) {
        // A write-protected medium opens for writing and says so only when asked.
        DWORD returned = 0;
        if (!DeviceIoControl(handle, IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &returned, nullptr) &&
            GetLastError() == ERROR_WRITE_PROTECT) {
            CloseHandle(handle);
            return DiskHoldResult::kWriteProtected;
        }
    }
    handles_.push_back(DiskHandle{disk, exclusive, handle, true, {}});
    index = handles_.size() - 1;
    return DiskHoldResult::kHeld;
}

DiskHoldResult CDiskRangeHold::Take(size_t index, const Span& span, std::vector<Taken>& taken)
{
    DiskHandle& disk = handles_[index];
    if (!disk.keepsLocks)
        return DiskHoldResult::kHeld;
    // What this object holds already through the handle is not asked for again: a
    // handle's own overlapping lock requests are refused on Windows. Nor is a range
    // it writes asked for again to be read.
    std::vector<Span> own = disk.held;
    // A shared handle also counts this object's exclusive spans on the same disk as covered. The
    // exclusive handle does not look at shared spans, so writing a range that the object already
    // reads locks against its own shared lock and gets kInUse.
    if (!disk.exclusive)
        for (const DiskHandle& other : handles_)
            if (other.disk == disk.disk && other.exclusive)
                own.insert(own.end(), other.held.begin(), other.held.end());
    for (const Span& piece : Uncovered(own, span)) {
        OVERLAPPED at = OffsetOf(piece.first);
        const uint64_t sectors = piece.end - piece.first;
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (disk.exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (!LockFileEx(disk.handle, flags, 0, LowBytes(sectors), HighBytes(sectors), &at)) {
            const DWORD error = GetLastError();
            // Locking is switched off only while the handle holds nothing. Once it holds a span,
            // the same error fails the call as kNoDisk.
            if ((error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) && disk.held.empty()) {
                disk.keepsLocks = false;
                return DiskHoldResult::kHeld;
            }
            return error == ERROR_LOCK_VIOLATION ? DiskHoldResult::kInUse : DiskHoldResult::kNoDisk;
        }
        disk.held.push_back(piece);
        // The index stays valid because handles are only appended during a Hold; CloseUnused runs
        // after GiveBack.
        taken.push_back(Taken{index, piece});
    }
    return DiskHoldResult::kHeld;
}

void CDiskRangeHold::GiveBack(const std::vector<Taken>& taken)
{
    for (const Taken& t : taken) {
        DiskHandle& disk = handles_[t.handle];
        OVERLAPPED at = OffsetOf(t.span.first);
        const uint64_t sectors = t.span.end - t.span.first;
        // The unlock uses the exact offset and length of the lock it gives back.
        UnlockFileEx(disk.handle, 0, LowBytes(sectors), HighBytes(sectors), &at);
        disk.held.erase(std::find_if(disk.held.begin(), disk.held.end(), [&](const Span& s) {
            return s.first == t.span.first && s.end == t.span.end;
        }));
    }
}

void CDiskRangeHold::CloseUnused()
{
    // The loop walks backwards so that erase does not shift entries it has yet to visit. Handles
    // holding spans from earlier calls stay open, and so do handles whose device keeps no locks.
    for (size_t i = handles_.size(); i-- > 0;) {
        if (!handles_[i].held.empty() || !handles_[i].keepsLocks)
            continue;
        CloseHandle(handles_[i].handle);
        handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

DiskHoldResult CDiskRangeHold::Hold(const std::vector<DiskRange>& writes, const std::vector<DiskRange>& reads)
{
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<Taken> taken;
    DiskHoldResult result = DiskHoldResult::kHeld;
    // Writes are taken first, so a read of a range that this call also writes is already covered
    // by the exclusive spans.
    for (const bool exclusive : {true, false}) {
        for (const DiskRange& range : exclusive ? writes : reads) {
            if (range.sectors == 0)
                continue;
            size_t index = 0;
            result = HandleFor(range.disk, exclusive, index);
            if (result == DiskHoldResult::kHeld)
                result = Take(index, Span{range.firstSector, range.firstSector + range.sectors}, taken);
            if (result != DiskHoldResult::kHeld)
                break;
        }
        if (result != DiskHoldResult::kHeld)
            break;
    }
    // Only this call's locks are given back; holds from earlier calls stay.
    if (result != DiskHoldResult::kHeld) {
        GiveBack(taken);
        CloseUnused();
    }
    return result;
}

void CDiskRangeHold::Release()
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (DiskHandle& disk : handles_) {
        for (const Span& span : disk.held) {
            OVERLAPPED at = OffsetOf(span.first);
            const uint64_t sectors = span.end - span.first;
            UnlockFileEx(disk.handle, 0, LowBytes(sectors), HighBytes(sectors), &at);
        }
        CloseHandle(disk.handle);
    }
    handles_.clear();
}

bool CDiskRangeHold::HoldsAny() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // This counts open handles rather than spans, so a handle on a device without locks counts as
    // a hold.
    return !handles_.empty();
}
