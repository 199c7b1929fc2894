/*
 * Keeps the restore run's progress record behind one mutex. Setters write single fields and Begin
 * resets the whole record. The refresh methods recompute elapsed time and percents, and CopyOut
 * hands the poller a copy after rewriting the result by the clone and disc flags. Methods that
 * both set text and refresh call SetText before taking the lock, because SetText takes the same
 * non-recursive mutex itself.
 */
#include "CRestoreProgress.h"

#include <algorithm>
#include <cstring>

#include "KSResult.h"
#include "RestoreProgressMath.h"

CRestoreProgress::CRestoreProgress() { std::memset(&record_, 0, sizeof record_); }

void CRestoreProgress::Begin(uint32_t count, DWORD startTick, bool clone, bool discVersion)
{
    std::lock_guard<std::mutex> hold(lock_);
    std::memset(&record_, 0, sizeof record_);
    // ItemCount and CurrentItem are 16 bits wide, so a count above 65535 is truncated.
    record_.ItemCount = static_cast<uint16_t>(count);
    record_.State = RESTORE_STATE_INITIALIZE;
    startTick_ = startTick;
    clone_ = clone;
    discVersion_ = discVersion;
    sectorsDone_ = 0;
    imageFile_.clear();
    liveRefresh = 0;
    readMs = writeMs = bytesRead = bytesWritten = 0;
}

void CRestoreProgress::BeginOperation(uint32_t index)
{
    std::lock_guard<std::mutex> hold(lock_);
    record_.CurrentItem = static_cast<uint16_t>(index);
    record_.ItemPercent = 0;
    record_.Stage = KS_STAGE_RESTORING;
}

void CRestoreProgress::SetState(uint32_t state)
{
    std::lock_guard<std::mutex> hold(lock_);
    record_.State = state;
}

void CRestoreProgress::SetResult(uint32_t result)
{
    std::lock_guard<std::mutex> hold(lock_);
    record_.Result = result;
}

uint32_t CRestoreProgress::Result() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return record_.Result;
}

void CRestoreProgress::AddCurrentPercent(uint32_t add)
{
    std::lock_guard<std::mutex> hold(lock_);
    // The sum is capped, so 95 plus 10 leaves 100.
    record_.ItemPercent = std::min<uint32_t>(record_.ItemPercent + add, 100);
}

void CRestoreProgress::SetCurrentPercent(uint32_t percent)
{
    std::lock_guard<std::mutex> hold(lock_);
    record_.ItemPercent = std::min<uint32_t>(percent, 100);
}

void CRestoreProgress::SetOverallPercent(uint32_t percent)
{
    std::lock_guard<std::mutex> hold(lock_);
    record_.OverallPercent = percent;
}

void CRestoreProgress::SetText(const std::wstring& text)
{
    std::lock_guard<std::mutex> hold(lock_);
    std::memset(record_.Text, 0, sizeof record_.Text);
    // The memset above zeroes the buffer, and at most KS_PROGRESS_TEXT_CHARS - 1 characters are
    // copied, so the text always ends in a zero.
    const size_t n = std::min<size_t>(text.size(), KS_PROGRESS_TEXT_CHARS - 1);
    std::wmemcpy(record_.Text, text.data(), n);
}

void CRestoreProgress::SetImageFile(const std::wstring& path)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        imageFile_ = path;
    }
    SetText(path);
}

void CRestoreProgress::NameImageFileOf(uint32_t result)
{
    // The container's kinds for data or records that fail its checks, for a blob
    // that does not unpack or unpacks past its size, and for a head of another format.
    const unsigned long kind = KSResultKind(result);
    const bool damaged = kind == 0x00C || kind == 0x064 || kind == 0x00E || kind == 0x003;
    std::wstring file;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The path is copied out under the lock and shown after it is released, because SetText
        // locks lock_ again.
        file = imageFile_;
    }
    if (damaged && !file.empty())
        SetText(file);
}

void CRestoreProgress::RefreshSectorLevel()
{
    // This call comes before the lock_guard below, since SetText locks the same mutex.
    SetText(L"Restoring data");
    std::lock_guard<std::mutex> hold(lock_);
    RewriteLocked();
    record_.ElapsedMs = GetTickCount() - startTick_;
    if (readMs == 0)
        readMs = 1;
    const SectorLevelPercents p =
        RestoreSectorLevelPercents(record_.CurrentItem, record_.ItemCount, record_.ItemPercent);
    record_.ItemPercent = p.current;
    record_.OverallPercent = p.overall;
}

void CRestoreProgress::AddSectorsWritten(uint64_t sectors, uint64_t sectorsTotal)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        sectorsDone_ += sectors;
        // Each sector counts as 512 bytes, so 2048 sectors done gives 1048576 bytes.
        record_.DoneBytes = sectorsDone_ * 512u;
        record_.ItemPercent = RestoreSectorPercent(sectorsDone_, sectorsTotal);
    }
    RefreshSectorLevel();
}

void CRestoreProgress::ResetSectorCounter()
{
    std::lock_guard<std::mutex> hold(lock_);
    sectorsDone_ = 0;
    record_.DoneBytes = 0;
}

void CRestoreProgress::RefreshFromCopier(uint32_t grow, const std::wstring* text)
{
    if (text != nullptr)
        SetText(*text);
    std::lock_guard<std::mutex> hold(lock_);
    RewriteLocked();
    record_.ElapsedMs = GetTickCount() - startTick_;
    record_.ItemPercent = std::min<uint32_t>(record_.ItemPercent + grow, 100);
    record_.OverallPercent = RestoreOverallPercent(record_.CurrentItem, record_.ItemCount, record_.ItemPercent);
}

void CRestoreProgress::RewriteLocked()
{
    // The kept record's Result is overwritten, so later Result() calls see the rewritten value.
    record_.Result = RewriteRestoreResult(record_.Result, clone_, discVersion_);
}

void CRestoreProgress::CopyOut(_KS_PROGRESS_INFO* out)
{
    std::lock_guard<std::mutex> hold(lock_);
    RewriteLocked();
    // The rewrite runs before the copy, so the caller receives the rewritten result.
    std::memcpy(out, &record_, sizeof record_);
}

_KS_PROGRESS_INFO CRestoreProgress::Peek() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Unlike CopyOut, this returns the record without the result rewrite.
    return record_;
}
