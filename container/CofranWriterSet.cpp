// Opening a set for backup (a new one, or a complete one to append a version to),
// forgetting it, and the names of the run's next file and disc.
#include "CofranWriter.h"

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "CofranResult.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "KSGuid.h"
#include "FolderScan.h"
#include "SetFileSpelling.h"
#include "SetFolder.h"
#include "Utf16Text.h"

namespace {

constexpr uint32_t kMaxNameProbes = 100000;

} // namespace

bool CofranWriter::NoImageEndsAt(const wchar_t* path)
{
    // Nothing to read there, or too little for a head and a tail.
    CofranFile file;
    uint64_t size = 0;
    return !file.OpenRead(path) || !file.Size(&size) || size < KS_IMG_HEAD_SIZE + KS_IMG_TAIL_SIZE;
}

unsigned long CofranWriter::EndsRefusal(const wchar_t* path)
{
    // What reading its ends says (a format version of another kind is kind 0x003).
    CofranFile probe;
    _KS_IMG_HEAD head;
    _KS_IMG_TAIL tail;
    const unsigned long ends = OpenImageEnds(probe, path, &head, &tail);
    return KSFailed(ends) ? ends : COFRAN_FAIL(KS_KIND_BAD_DATA);
}

unsigned long CofranWriter::OpenSet(const wchar_t* path)
{
    if (std::wcslen(path) >= KS_PATH_CHARS)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    ResetWriter();
    if (!ImageNaming::SplitSetPath(path, session_.folder, session_.baseName))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);

    replacing_ = false;
    _KS_IMG_HEAD head;
    _KS_IMG_TAIL tail;
    const SetFileState state = ClassifySetFile(path, &head, &tail);
    unsigned long rc = 0;
    switch (state) {
    case SetFileState::ClosesVersion:
        // The file appended to is the set's last: whoever holds it writes the set.
        if (hold_.Take(path, false) == SetFileHold::Result::kInUse)
            return COFRAN_FAIL(KS_KIND_SET_IN_USE);
        rc = AppendTo(path, head, tail);
        break;
    case SetFileState::NoBytes:
    case SetFileState::PartHead:
        // The set's first file, whose head never reached the disk: a backup writes it
        // now (the set is in use), or one was cut off before its first write; the
        // new set replaces it at the name asked for.
        rc = hold_.HeldByAnother(path) ? COFRAN_FAIL(KS_KIND_SET_IN_USE) : StartFreshSet();
        break;
    case SetFileState::NoTail:
    case SetFileState::RunGoesOn:
        rc = ReplaceUnclosedRun(path, head, state);
        break;
    case SetFileState::HeadDamaged:
    case SetFileState::TailDamaged:
        // Finished and damaged since: never overwritten, nor built on.
        rc = EndsRefusal(path);
        break;
    case SetFileState::NotSetFile:
        // A file that is no set's and could be one's only were it longer is no set's
        // either: it is refused rather than overwritten.
        rc = NoImageEndsAt(path) ? StartFreshSet() : EndsRefusal(path);
        break;
    }
    if (KSFailed(rc))
        return rc;
    labelPrefix_.assign(session_.baseName.c_str(), session_.baseName.size() < 8 ? session_.baseName.size() : 8);
    writerOpen_ = true;
    return 0;
}

unsigned long CofranWriter::ReplaceUnclosedRun(const wchar_t* path, const _KS_IMG_HEAD& head, SetFileState state)
{
    // The file is of a run: whether that run never closed, and so is replaced, its
    // set says (a finished file of a closed version, or on discs a file of a run
    // that goes on on the next disc, is not).
    SetFileAnswer answer = state == SetFileState::NoTail ? SetFileAnswer::Replace : SetFileAnswer::Keep;
    CofranText opened, folder, base;
    CofranBuffer<CofranText> names;
    if (!opened.assign(path) || !ImageNaming::SearchFolderOf(path, folder) ||
        !ImageNaming::OwnBase(opened, head.NameNumber, base))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (!base.empty() && ScanFolder(folder, names)) {
        SetFolder set;
        const unsigned long rc = set.Scan(folder, names, head.SetId, base);
        if (KSFailed(rc))
            return rc;
        for (size_t i = 0; i < set.Files().size(); ++i)
            if (ImageNaming::SameNameIgnoringCase(set.Files()[i].path, opened))
                answer = set.Decide(SetRoad::NewBackup, i, false);
    }
    if (answer == SetFileAnswer::RefuseDamaged)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    if (answer != SetFileAnswer::Replace)
        return COFRAN_FAIL(state == SetFileState::RunGoesOn ? KS_KIND_SET_INCOMPLETE : KS_KIND_BAD_DATA);
    if (hold_.Take(path, false) == SetFileHold::Result::kInUse)
        return COFRAN_FAIL(KS_KIND_SET_IN_USE);
    const unsigned long rc = StartFreshSet();
    if (KSFailed(rc))
        return rc;
    replacing_ = true;
    std::memcpy(replacedSetId_, head.SetId, sizeof replacedSetId_);
    return 0;
}

unsigned long CofranWriter::StartFreshSet()
{
    GUID id;
    if (KSFailed(KSCreateGuid(&id)))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    StartNewSet();
    std::memcpy(whead_.SetId, &id, 16);
    return 0;
}

void CofranWriter::StartNewSet()
{
    std::memset(&whead_, 0, sizeof whead_);
    whead_.Magic = KS_IMG_MAGIC;
    whead_.HeadSize = KS_IMG_HEAD_SIZE;
    whead_.Version = KS_IMG_VERSION;
    std::memset(&wtail_, 0, sizeof wtail_);
    wtail_.Magic = KS_IMG_MAGIC;
    wtail_.Version = KS_IMG_VERSION;
    wtail_.TailSize = KS_IMG_TAIL_SIZE;
    nameNumber_ = 0;
    labelCounter_ = 0;
    Utf16Text::ToUtf16(session_.baseName.c_str(), whead_.BaseName, KS_BASE_NAME_UNITS);
}

unsigned long CofranWriter::AppendTo(const wchar_t* path, const _KS_IMG_HEAD& head, const _KS_IMG_TAIL& tail)
{
    // Only a complete set takes a new version.
    if (tail.EndState != KS_TAIL_SET_COMPLETE)
        return COFRAN_FAIL(KS_KIND_SET_INCOMPLETE);
    unsigned long rc = RefuseDamagedEnd(path, head);
    if (KSFailed(rc))
        return rc;
    rc = file_.Open(path);
    if (KSFailed(rc))
        return rc;
    CofranBuffer<_KS_VERSION> versions;
    CofranBuffer<_KS_CDINFO> labels;
    CofranBuffer<_KS_IMGNAME_NO> names;
    if (KSFailed(rc = file_.LoadVersions(versions)) || KSFailed(rc = file_.LoadLabels(labels)) ||
        KSFailed(rc = file_.LoadNames(names))) {
        file_.Close();
        return rc;
    }
    whead_ = head;
    wtail_ = tail;
    whead_.HeadSize = KS_IMG_HEAD_SIZE;
    whead_.Version = KS_IMG_VERSION;
    wtail_.TailSize = KS_IMG_TAIL_SIZE;
    wtail_.Version = KS_IMG_VERSION;
    // The new version's files are named as the file appended to is, so that a copy
    // or renamed set grows under its own name and is read from its own files; the
    // name the head records serves where that file's name follows no naming rule.
    CofranText opened;
    if (!opened.assign(path) || !ImageNaming::OwnBase(opened, head.NameNumber, session_.baseName) ||
        (session_.baseName.empty() && !Utf16Text::FromUtf16(head.BaseName, KS_BASE_NAME_UNITS, session_.baseName))) {
        file_.Close();
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    }
    Utf16Text::ToUtf16(session_.baseName.c_str(), whead_.BaseName, KS_BASE_NAME_UNITS);
    // The next file's predecessor is the file opened here.
    Utf16Text::ToUtf16(path, whead_.PrevPath, KS_HEAD_PATH_UNITS);
    nameNumber_ = head.NameNumber + 1;
    labelCounter_ = tail.LabelCount;
    versions_.assign(versions.begin(), versions.end());
    labels_.assign(labels.begin(), labels.end());
    names_.assign(names.begin(), names.end());
    return 0;
}

unsigned long CofranWriter::RefuseDamagedEnd(const wchar_t* path, const _KS_IMG_HEAD& head) const
{
    CofranText opened, folder, base;
    CofranBuffer<CofranText> names;
    if (!opened.assign(path) || !ImageNaming::SearchFolderOf(path, folder) ||
        !ImageNaming::OwnBase(opened, head.NameNumber, base))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (base.empty() || !ScanFolder(folder, names))
        return 0;
    SetFolder set;
    const unsigned long rc = set.Scan(folder, names, head.SetId, base);
    if (KSFailed(rc))
        return rc;
    for (size_t i = 0; i < set.Files().size(); ++i)
        if (set.Decide(SetRoad::Append, i, false) == SetFileAnswer::RefuseDamaged)
            return COFRAN_FAIL(KS_KIND_BAD_DATA);
    return 0;
}

void CofranWriter::Close()
{
    if (writing_) {
        // An unfinished file keeps no tail: nothing claims it is complete.
        out_.Close();
        writing_ = false;
    }
    ResetWriter();
    codec_.Release();
    writerOpen_ = false;
    labelPrefix_.clear();
    nameNumber_ = 0;
    labelCounter_ = 0;
}

unsigned long CofranWriter::GetAvailableCofranName(wchar_t* out, unsigned long outChars)
{
    if (out == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (!writerOpen_)
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    for (uint32_t probes = 0; probes < kMaxNameProbes; ++probes) {
        CofranText name, free;
        bool isFree = false, inUse = false;
        if (!ImageNaming::FileName(session_.folder, session_.baseName, nameNumber_, name) ||
            !FreeName(name, isFree, inUse, free))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        if (inUse)
            return COFRAN_FAIL(KS_KIND_SET_IN_USE);
        if (isFree)
            return ImageNaming::CopyOut(free.c_str(), out, outChars) ? 0 : COFRAN_FAIL(KS_KIND_TOO_SMALL);
        // A new set is written under the name asked for, or not at all: a file that
        // came there since the set was opened is another backup's (the set is in
        // use), anything else there is no set's to overwrite.
        if (probes == 0 && versions_.empty()) {
            _KS_IMG_HEAD head;
            _KS_IMG_TAIL tail;
            return COFRAN_FAIL(HasReadableHead(ClassifySetFile(free.c_str(), &head, &tail)) ? KS_KIND_SET_IN_USE
                                                                                             : KS_KIND_BAD_DATA);
        }
        ++nameNumber_;
    }
    return COFRAN_FAIL(KS_KIND_TOO_SMALL);
}

bool CofranWriter::FreeName(const CofranText& name, bool& isFree, bool& inUse, CofranText& free) const
{
    inUse = false;
    isFree = !SetFileSpelling::Exists(name.c_str());
    if (isFree)
        return free.assign(name);
    if (!SetFileSpelling::Existing(name.c_str(), free))
        return false;
    // The file is the set's, or, for a new set in place of a run that never closed,
    // that run's: the set's table says whether it is replaced, or the set is in use.
    for (int pass = 0; pass < (replacing_ ? 2 : 1); ++pass) {
        SetFolder set;
        if (!ScanSet(pass == 0 ? whead_.SetId : replacedSetId_, set))
            return false;
        for (size_t i = 0; i < set.Files().size(); ++i)
            if (ImageNaming::SameNameIgnoringCase(set.Files()[i].path, free)) {
                const SetFileAnswer answer = Decide(set, i);
                isFree = answer == SetFileAnswer::Replace;
                inUse = answer == SetFileAnswer::RefuseInUse;
                return true;
            }
    }
    return true;
}

bool CofranWriter::ScanSet(const uint8_t* setId, SetFolder& set) const
{
    CofranBuffer<CofranText> names;
    if (!ScanFolder(session_.folder, names))
        return true; // nothing to list: nothing to replace
    return KSSucceeded(set.Scan(session_.folder, names, setId, session_.baseName));
}

SetFileAnswer CofranWriter::Decide(const SetFolder& set, size_t i) const
{
    // A file with a head and no tail yet is also what a backup writing it now leaves:
    // only one that no live writer holds was left by a run that ended.
    return set.Decide(versions_.empty() ? SetRoad::NewBackup : SetRoad::Append, i,
                      hold_.HeldByAnother(set.Files()[i].path.c_str()));
}

void CofranWriter::DropUnfinishedRun()
{
    // A run's file whose delete fails stays after the set's end, where every reader
    // passes over it and the next run tries again.
    for (int pass = 0; pass < (replacing_ ? 2 : 1); ++pass) {
        SetFolder set;
        if (!ScanSet(pass == 0 ? whead_.SetId : replacedSetId_, set))
            return;
        for (size_t i = 0; i < set.Files().size(); ++i)
            if (Decide(set, i) == SetFileAnswer::Replace)
                DeleteFileW(set.Files()[i].path.c_str());
    }
}

unsigned long CofranWriter::GetAvailableLabel(wchar_t* out, unsigned long outChars)
{
    if (out == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (!writerOpen_)
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    CofranText label;
    if (!ImageNaming::DiscLabel(labelPrefix_.c_str(), labelCounter_, label))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    return ImageNaming::CopyOut(label.c_str(), out, outChars) ? 0 : COFRAN_FAIL(KS_KIND_TOO_SMALL);
}
