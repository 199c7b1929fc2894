// The writer's files: beginning each file of a run (the set's first file, the next
// file of the run, or a new version), ending it, and the state a refusal restores.
#include "CofranWriter.h"

#include <cstring>
#include <cwchar>

#include "CofranResult.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "PasswordKey.h"
#include "Utf16Text.h"

namespace {

// Split size used when BeginBackup gets splitMiB 0.
constexpr uint64_t kDefaultSplit = 0xFFF00000ull;
// Smallest nonzero split CheckBegin accepts; 0 still means kDefaultSplit, so 30 is refused while 0
// and 50 pass.
constexpr unsigned long kSmallestSplitMiB = 50;
// Highest compression level CheckBegin accepts; level 0 clears the compress-all flag in
// BeginBackup.
constexpr unsigned long kHighestLevel = 9;

// Copies the current UTC system time into a stamp, narrowing every field except the year to a
// byte.
void TakeTime(_KS_TIME_STAMP& t)
{
    SYSTEMTIME now;
    std::memset(&now, 0, sizeof now);
    GetSystemTime(&now);
    t.Year = now.wYear;
    t.Month = static_cast<uint8_t>(now.wMonth);
    t.Day = static_cast<uint8_t>(now.wDay);
    t.Hour = static_cast<uint8_t>(now.wHour);
    t.Minute = static_cast<uint8_t>(now.wMinute);
    t.Second = static_cast<uint8_t>(now.wSecond);
    t.DayOfWeek = static_cast<uint8_t>(now.wDayOfWeek);
}

} // namespace

// Zeroes the head, tail, run-index head and open entry; OpenSet fills head and tail before any
// backup begins.
CofranWriter::CofranWriter(CofranSession& session, ImageFileReader& file) : session_(session), file_(file)
{
    std::memset(&whead_, 0, sizeof whead_);
    std::memset(&wtail_, 0, sizeof wtail_);
    std::memset(&rindHead_, 0, sizeof rindHead_);
    std::memset(&openEntry_, 0, sizeof openEntry_);
}

// Captures what BeginBackup may change before its file is created, so that Restore can undo a
// failed begin.
CofranWriter::Snapshot CofranWriter::Save() const
{
    return Snapshot{whead_, wtail_, versions_, labels_, names_, nameNumber_, labelCounter_};
}

void CofranWriter::Restore(const Snapshot& s)
{
    whead_ = s.head;
    wtail_ = s.tail;
    versions_ = s.versions;
    labels_ = s.labels;
    names_ = s.names;
    nameNumber_ = s.nameNumber;
    labelCounter_ = s.labelCounter;
}

// Checks run from the cheapest to the state-dependent ones, with no change made, so a refused call
// leaves the writer as it was.
unsigned long CofranWriter::CheckBegin(const wchar_t* path, unsigned long mode, const _KS_FILTERS_HEAD* filters,
                                       unsigned long level, unsigned long splitMiB) const
{
    if (path == nullptr || level > kHighestLevel)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (!writerOpen_ || writing_)
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    if (filters != nullptr && (filters->Tag == KS_FILTERS_MAGIC || filters->Length < sizeof(_KS_FILTERS_HEAD)))
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (std::wcslen(path) >= KS_PATH_CHARS)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    if (splitMiB != 0 && splitMiB < kSmallestSplitMiB)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    // EndState is 0 while a run's first file is written, counts up after each EndBackup(more), and
    // is KS_TAIL_SET_COMPLETE after the last; anything between means the run goes on.
    const bool continues = wtail_.EndState != 0 && wtail_.EndState != KS_TAIL_SET_COMPLETE;
    // Use values above 2 are only accepted for the next file of a run already going.
    if (!continues && (mode & KS_BEGIN_USE_MASK) > 2)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    return 0;
}

unsigned long CofranWriter::BeginBackup(const wchar_t* path, unsigned long mode, const _KS_FILTERS_HEAD* filters,
                                        const wchar_t* comment, unsigned long level, unsigned long splitMiB)
{
    // Validation comes first; the snapshot is taken only once the arguments pass.
    unsigned long rc = CheckBegin(path, mode, filters, level, splitMiB);
    if (KSFailed(rc))
        return rc;
    const bool continues = wtail_.EndState != 0 && wtail_.EndState != KS_TAIL_SET_COMPLETE;
    const Snapshot before = Save();
    beginMode_ = mode;
    pipeline_.SetWorkers((mode & KS_BEGIN_WORKERS_MASK) >> KS_BEGIN_WORKERS_SHIFT);
    // For example splitMiB 100 gives 104857600 bytes per file.
    splitSize_ = splitMiB == 0 ? kDefaultSplit : uint64_t(splitMiB) * 1048576u;
    if ((mode & KS_BEGIN_KEEP_LEVEL) == 0) {
        whead_.Level = static_cast<uint8_t>(level);
        if (level > 0)
            whead_.Flags |= KS_FLAG_COMPRESS_ALL;
        else
            whead_.Flags &= ~uint32_t(KS_FLAG_COMPRESS_ALL);
    }
    // Counts one more disc unless the file stays on the same disc; ContinueRun compares this
    // counter with the labels already made.
    if ((mode & KS_BEGIN_SAME_DISC) == 0)
        ++labelCounter_;
    TakeTime(whead_.Time);

    if (continues)
        rc = ContinueRun(mode);
    else
        StartVersion(mode);
    // Blobs under an encrypt bit need the key, and the key of the set: a set opened
    // without the password check and a wrong password would otherwise get data
    // that its own password cannot decrypt.
    if (KSSucceeded(rc) && (whead_.Flags & KS_FLAG_ENCRYPT_ALL) != 0 && !session_.PasswordMatches(whead_.PasswordDigest))
        rc = COFRAN_FAIL(KS_KIND_WRONG_PASSWORD);
    // A new set or version on ordinary files deletes the files of a run that never closed, so
    // their names are free for this run.
    if (KSSucceeded(rc) && !continues && (mode & KS_BEGIN_DISC_SET) == 0)
        DropUnfinishedRun();
    if (KSSucceeded(rc)) {
        // Each file's base follows the data of the file before: a previous base 0 with 5000 data
        // bytes gives base 5000; a fresh set has a zeroed tail, so base 0.
        whead_.Base = wtail_.Base + wtail_.DataLength;
        whead_.NameNumber = nameNumber_;
        names_.push_back(_KS_IMGNAME_NO{whead_.FileNumber, nameNumber_, whead_.Base});
        rc = CreateRunFile(path, filters, comment);
    }
    // Any failure, including one in CreateRunFile, puts back head, tail, versions, labels, names
    // and both counters.
    if (KSFailed(rc)) {
        Restore(before);
        return rc;
    }
    return 0;
}

void CofranWriter::NewLabel()
{
    _KS_CDINFO label;
    std::memset(&label, 0, sizeof label);
    // Labels are numbered in order of creation; when DiscLabel fails the bare prefix becomes the
    // label.
    label.Index = static_cast<uint32_t>(labels_.size());
    label.FirstFile = whead_.FileNumber;
    label.FileCount = 1;
    CofranText text;
    const bool named = ImageNaming::DiscLabel(labelPrefix_.c_str(), labelCounter_, text);
    Utf16Text::ToUtf16(named ? text.c_str() : labelPrefix_.c_str(), label.Label, KS_LABEL_UNITS);
    labels_.push_back(label);
}

unsigned long CofranWriter::ContinueRun(unsigned long mode)
{
    // The next file of the same backup run.
    ++whead_.FileNumber;
    // A continued run needs the version its first file started.
    if (versions_.empty())
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    ++versions_.back().FileCount;
    if ((mode & KS_BEGIN_DISC_SET) == 0)
        return 0;
    // With 2 labels, a counter of 3 makes a third label, 4 is refused as a jump, and 2 adds this
    // file to the last label.
    if (labelCounter_ > labels_.size()) {
        if (labelCounter_ != labels_.size() + 1)
            return COFRAN_FAIL(KS_KIND_LABEL_JUMP);
        NewLabel();
        ++versions_.back().DiscCount;
    } else if (!labels_.empty()) {
        ++labels_.back().FileCount;
    }
    return 0;
}

void CofranWriter::StartVersion(unsigned long mode)
{
    // A new set, or a new version appended to a complete one.
    const unsigned long use = mode & KS_BEGIN_USE_MASK;
    const bool discSet = (mode & KS_BEGIN_DISC_SET) != 0;
    // Appending to a complete set takes the next file number and version index; a fresh set keeps
    // the zeroes StartNewSet left.
    const bool appending = wtail_.EndState == KS_TAIL_SET_COMPLETE;
    if (appending) {
        ++whead_.FileNumber;
        ++whead_.VersionIndex;
    }
    if (discSet) {
        if ((mode & KS_BEGIN_SAME_DISC) != 0 && !labels_.empty())
            ++labels_.back().FileCount;
        else
            NewLabel();
    }
    if (use == 0) {
        // Only use 0 decides encryption: with the encrypt bit and a password the digest is made
        // from it, otherwise the encrypt flags and digest are cleared.
        if ((mode & KS_BEGIN_ENCRYPT) != 0 && session_.passwordLength > 0) {
            whead_.Flags |= KS_FLAG_ENCRYPT_DATA | KS_FLAG_ENCRYPT_INDEX | KS_FLAG_ENCRYPT_FILTERS;
            whead_.CipherMode = AesCipher::ModeCbc;
            MakePasswordDigest(session_.password, sizeof session_.password, session_.passwordLength,
                               whead_.PasswordDigest);
        } else {
            whead_.Flags &= ~uint32_t(KS_FLAG_ENCRYPT_ALL);
            std::memset(whead_.PasswordDigest, 0, sizeof whead_.PasswordDigest);
        }
        whead_.ModeBits = static_cast<uint8_t>(mode & 0xF0);
    }
    _KS_VERSION v;
    std::memset(&v, 0, sizeof v);
    v.Index = static_cast<uint32_t>(versions_.size());
    v.FirstFile = whead_.FileNumber;
    v.FileCount = 1;
    v.Flags = whead_.Flags;
    // A version appended with use 1 or 2 builds on the versions before it (its
    // blocks may refer to their data): its chain bit says they are needed.
    if (appending && use == 1)
        v.Flags |= KS_VERSION_NEEDS_OLDER_1;
    else if (appending && use == 2)
        v.Flags |= KS_VERSION_NEEDS_OLDER_2;
    v.LabelIndex = static_cast<uint32_t>(labels_.size()) - 1; // 0xFFFFFFFF without labels
    v.DiscCount = discSet ? 1 : 0;
    v.Time = whead_.Time;
    versions_.push_back(v);
    // Marks the run open, so the EndState test in the next BeginBackup sees a continuing run once
    // EndBackup(more) has counted it up.
    wtail_.EndState = 0;
}

unsigned long CofranWriter::CreateRunFile(const wchar_t* path, const _KS_FILTERS_HEAD* filters,
                                          const wchar_t* comment)
{
    if (!buffer_.Allocate())
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    buffer_.Restart();
    // Held before it is emptied: a file another backup writes stays as it is.
    if (hold_.Take(path, true) == SetFileHold::Result::kInUse)
        return COFRAN_FAIL(KS_KIND_SET_IN_USE);
    // Created only after the hold succeeded; the hold is kept even if creation fails.
    if (!out_.Create(path, true))
        return COFRAN_FAIL(KS_KIND_CREATE_FAILED);
    outPath_ = path;
    // The head and the directory are written before the data area starts.
    wtail_.DataStart = 0;
    wtail_.Base = whead_.Base;
    wtail_.DataLength = 0;
    // If the head and directory cannot be written the half-made file is closed and deleted,
    // leaving no file with a head and no tail.
    const unsigned long rc = WriteDirectory(filters, comment);
    if (KSFailed(rc)) {
        out_.Close();
        DeleteFileW(path);
        return rc;
    }
    // Recorded only after success, so the next file of the run names this one as its predecessor.
    Utf16Text::ToUtf16(path, whead_.PrevPath, KS_HEAD_PATH_UNITS);
    writing_ = true;
    return 0;
}

unsigned long CofranWriter::EndBackup(unsigned long more)
{
    if (!writing_ || !buffer_.Allocated())
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    // Pending blocks taken ahead must be placed before the chunk and indexes are closed.
    unsigned long rc = Drain();
    if (KSFailed(rc))
        return rc;
    closing_ = true;
    // The chunk holds entries past its head; closing it needs a run-index entry to have been
    // opened.
    if (chunkUsed_ > KS_INDX_HEAD_SIZE) {
        if (runUsed_ == 0) {
            closing_ = false;
            return COFRAN_FAIL(KS_KIND_NOT_OPEN);
        }
        rc = CloseIndexChunk();
    }
    if (KSSucceeded(rc) && RunIndexWanted() && !volumes_.empty())
        rc = WriteRunIndex(volumes_.back());
    // Taken after the run index is written: a failure from here on restores only the tail, not the
    // data already in the buffer.
    const _KS_IMG_TAIL before = wtail_;
    if (KSSucceeded(rc))
        rc = WriteVolumeList();
    if (KSSucceeded(rc)) {
        if (more != 0)
            wtail_.Flags |= KS_FLAG_CONTINUES;
        else
            wtail_.EndState = KS_TAIL_SET_COMPLETE;
        unsigned char tail[KS_IMG_TAIL_SIZE];
        EncodeTail(wtail_, tail);
        rc = WriteBytes(tail, KS_IMG_TAIL_SIZE);
    }
    if (KSSucceeded(rc))
        rc = buffer_.Finish(out_, outPath_.c_str(), KS_IMG_TAIL_SIZE);
    closing_ = false;
    if (KSFailed(rc)) {
        wtail_ = before;
        return rc;
    }
    out_.Close();
    writing_ = false;
    ++nameNumber_;
    // After the last file the state stays "complete", so that the next BeginBackup
    // appends a new version with new file numbers.
    if (more != 0)
        ++wtail_.EndState;
    else
        FreeWriterRun();
    return 0;
}

void CofranWriter::FreeWriterRun()
{
    pipeline_.Discard();
    // Swapping with empty vectors releases their capacity, not just their contents.
    std::vector<unsigned char>().swap(chunk_);
    std::vector<unsigned char>().swap(runIndex_);
    std::vector<_KS_VOLUME>().swap(volumes_);
    buffer_.Free();
    chunkUsed_ = 0;
    runUsed_ = 0;
    openEntryLive_ = false;
    std::memset(&rindHead_, 0, sizeof rindHead_);
    volumeInfoWritten_ = false;
}

void CofranWriter::ResetWriter()
{
    // Leaves the open flag, hold, label prefix and counters alone; Close clears those itself.
    FreeWriterRun();
    out_.Close();
    writing_ = false;
    closing_ = false;
    versions_.clear();
    labels_.clear();
    names_.clear();
    std::memset(&whead_, 0, sizeof whead_);
    std::memset(&wtail_, 0, sizeof wtail_);
    beginMode_ = 0;
    splitSize_ = 0;
}
