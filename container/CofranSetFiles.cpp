// The files of a set: finding its last file, listing the files a version needs,
// and the lookups from stream offsets and file numbers to names and disc labels.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "CofranSetFiles.h"
#include "CofranResult.h"
#include "DirectoryLists.h"
#include "FolderScan.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "SetFileSpelling.h"
#include "SetFolder.h"
#include "Utf16Text.h"
#include "VersionChain.h"

namespace {

// folder + name; false without memory.
bool Joined(const CofranText& folder, const CofranText& name, CofranText& path)
{
    return path.assign(folder) && path.append(name);
}

bool IsZeroGuid(const GUID* id)
{
    static const unsigned char zero[16] = {};
    return std::memcmp(id, zero, 16) == 0;
}

void FillImg(_KS_IMG& img, const _KS_IMG_HEAD& head, const _KS_IMG_TAIL& tail, const wchar_t* path)
{
    std::memset(&img, 0, sizeof img);
    img.VersionIndex = head.VersionIndex;
    img.FileNumber = head.FileNumber;
    img.Base = tail.Base;
    img.DataLength = tail.DataLength;
    ImageNaming::CopyOutCut(path, img.Path, KS_PATH_CHARS);
}

// A file of the set that is there but does not read: its number, its version and
// its range from the set's lists (the file after it begins where it ends).
void FillDamagedImg(_KS_IMG& img, uint32_t fileNumber, const CofranBuffer<_KS_VERSION>& versions,
                    const CofranBuffer<_KS_IMGNAME_NO>& names, uint64_t laterBase, const wchar_t* path)
{
    std::memset(&img, 0, sizeof img);
    img.VersionIndex = KS_IMG_NUMBER_UNKNOWN;
    for (const _KS_VERSION& v : versions)
        if (fileNumber >= v.FirstFile && fileNumber - v.FirstFile < v.FileCount)
            img.VersionIndex = v.Index;
    img.FileNumber = fileNumber;
    for (const _KS_IMGNAME_NO& n : names)
        if (n.FileNumber == fileNumber)
            img.Base = n.Base;
    img.DataLength = laterBase > img.Base ? laterBase - img.Base : 0;
    ImageNaming::CopyOutCut(path, img.Path, KS_PATH_CHARS);
}

// given: the file path names, spelt as it is on disk; ofSet: whether it is a file
// of the set (a folder is not). False without memory.
bool GivenFile(const wchar_t* path, const uint8_t* setId, CofranText& given, _KS_IMG_HEAD& head, bool& ofSet)
{
    if (!SetFileSpelling::Existing(path, given))
        return false;
    ofSet = !ImageNaming::EndsWithSeparator(path) && ReadImageHead(given.c_str(), &head) &&
            std::memcmp(head.SetId, setId, 16) == 0;
    return true;
}

// The last entry of the file-name list whose base is not above offset.
const _KS_IMGNAME_NO* NameForOffset(const _KS_IMGNAME_NO* names, unsigned long count, unsigned long long offset)
{
    for (unsigned long i = count; i > 0; --i)
        if (names[i - 1].Base <= offset)
            return &names[i - 1];
    return nullptr;
}

} // namespace

unsigned long CofranSetFiles::SearchLastCofran(const wchar_t* path, wchar_t* out, unsigned long outChars,
                                        unsigned long byNameNumber)
{
    if (path == nullptr || out == nullptr || ImageNaming::EndsWithSeparator(path))
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (std::wcslen(path) + 1 > outChars)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    CofranText setBase, last;
    const unsigned long rc = FindLastFile(path, byNameNumber != 0, setBase, last);
    if (KSFailed(rc))
        return rc;
    return ImageNaming::CopyOut(last.c_str(), out, outChars) ? 0 : COFRAN_FAIL(KS_KIND_TOO_SMALL);
}

unsigned long CofranSetFiles::GetBackupImg(_KS_IMG* list, unsigned long* count)
{
    if (count == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    GUID id;
    std::memcpy(&id, file_.Head().SetId, sizeof id);
    return GetBackupImg(id, nullptr, list, count, KS_SEARCH_SET);
}

unsigned long CofranSetFiles::GetBackupImg(GUID setId, const wchar_t* path, _KS_IMG* list, unsigned long* count,
                                    unsigned long searchMode)
{
    const bool byFolder =
        searchMode == KS_SEARCH_FOLDER || searchMode == KS_SEARCH_UNFINISHED || searchMode == KS_SEARCH_NAMED ||
        searchMode == KS_SEARCH_DAMAGED;
    if (count == nullptr || (byFolder && path == nullptr))
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (path == nullptr) {
        if (!file_.IsOpen())
            return COFRAN_FAIL(KS_KIND_NOT_OPEN);
        return ListSetFrom(file_.Path(), session_.folder, session_.baseName, list, count);
    }
    if (std::wcslen(path) >= KS_PATH_CHARS)
        return COFRAN_FAIL(KS_KIND_PATH_TOO_LONG);

    uint8_t id[16];
    if (IsZeroGuid(&setId)) {
        if (ImageNaming::EndsWithSeparator(path))
            return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
        _KS_IMG_HEAD head;
        CofranText existing;
        if (!SetFileSpelling::Existing(path, existing))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        if (!ReadImageHead(existing.c_str(), &head))
            return COFRAN_FAIL(KS_KIND_OPEN_FAILED);
        std::memcpy(id, head.SetId, 16);
    } else {
        std::memcpy(id, &setId, 16);
    }

    CofranText folder;
    if (!ImageNaming::SearchFolderOf(path, folder))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    CofranBuffer<CofranText> names;
    if (!ScanFolder(folder, names))
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    // Listing the folder, the files named as the set is read (as the file asked
    // about, or else as the set open now) come first: a caller that takes the first
    // file of a number then takes a copy's own file, not the original beside it.
    CofranText preferred, candidateBase;
    CofranBuffer<unsigned char> preferredFlags;
    if (byFolder && !PreferredBase(path, id, preferred))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (searchMode == KS_SEARCH_DAMAGED)
        return ListDamaged(folder, names, id, preferred, list, count);
    if (searchMode == KS_SEARCH_UNFINISHED || searchMode == KS_SEARCH_NAMED)
        return ListNamed(folder, names, id, preferred, searchMode == KS_SEARCH_NAMED, list, count);
    unsigned long found = 0;
    CofranText candidate;
    for (const CofranText& name : names) {
        if (!Joined(folder, name, candidate))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        CofranFile file;
        _KS_IMG_HEAD head;
        _KS_IMG_TAIL tail;
        if (KSFailed(OpenImageEnds(file, candidate.c_str(), &head, &tail)) || std::memcmp(head.SetId, id, 16) != 0)
            continue;
        if (searchMode != KS_SEARCH_FOLDER) {
            // The file asked about, when it is one of the set, rather than whichever
            // file of the set the folder lists first: a copy beside its original
            // must be listed from the copy.
            CofranText start, given;
            _KS_IMG_HEAD givenHead;
            bool givenOfSet = false;
            if (!GivenFile(path, id, given, givenHead, givenOfSet) || !start.assign(givenOfSet ? given : candidate))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            CofranText setBase, last;
            const unsigned long rc = FindLastFile(start.c_str(), true, setBase, last);
            if (KSFailed(rc))
                return rc;
            return ListSetFrom(last, folder, setBase, list, count);
        }
        if (list != nullptr) {
            if (found >= *count)
                return COFRAN_FAIL(KS_KIND_TOO_SMALL);
            FillImg(list[found], head, tail, candidate.c_str());
            if (!ImageNaming::OwnBase(candidate, head.NameNumber, candidateBase) ||
                !preferredFlags.push_back(!preferred.empty() &&
                                          ImageNaming::SameNameIgnoringCase(candidateBase, preferred)))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        }
        ++found;
    }
    if (searchMode != KS_SEARCH_FOLDER)
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    if (list != nullptr && !PreferredFirst(list, preferredFlags))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    *count = found;
    return 0;
}

unsigned long CofranSetFiles::ListNamed(const CofranText& folder, const CofranBuffer<CofranText>& names,
                                        const uint8_t* setId, const CofranText& setBase, bool finishedToo,
                                        _KS_IMG* list, unsigned long* count) const
{
    SetFolder set;
    const unsigned long rc = set.Scan(folder, names, setId, setBase);
    if (KSFailed(rc))
        return rc;
    // Without a name to go by, no finished file is taken for the set's: an empty base
    // would match files named in no set's way, and they may be another set's.
    if (finishedToo && setBase.empty()) {
        *count = 0;
        return 0;
    }
    return ListFolderFiles(set, finishedToo ? &SetFolder::RemovedWithSet : &SetFolder::InUnfinishedRun, setBase, list,
                           count);
}

unsigned long CofranSetFiles::ListDamaged(const CofranText& folder, const CofranBuffer<CofranText>& names,
                                          const uint8_t* setId, const CofranText& setBase, _KS_IMG* list,
                                          unsigned long* count) const
{
    SetFolder set;
    const unsigned long rc = set.Scan(folder, names, setId, setBase);
    if (KSFailed(rc))
        return rc;
    return ListFolderFiles(set, &SetFolder::DamagedAfterEnd, setBase, list, count);
}

unsigned long CofranSetFiles::ListFolderFiles(const SetFolder& set, bool (SetFolder::*wanted)(size_t) const,
                                              const CofranText& setBase, _KS_IMG* list, unsigned long* count)
{
    // In the order the run wrote them: by name number.
    unsigned long found = 0;
    // One file per name number. Where two answer it, names that differ in letter case
    // only (a copy beside the original on a file system that tells case apart), the
    // one spelt exactly as the set is named is the set's own: a delete must never take
    // the twin and leave the set.
    CofranBuffer<unsigned char> exact;
    if (!exact.resize(set.Files().size()))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    for (size_t i = 0; i < set.Files().size(); ++i) {
        CofranText ownBase;
        if (!ImageNaming::OwnBase(set.Files()[i].path, set.Files()[i].nameNumber, ownBase))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        // Compared one character at a time: the vector forms of wmemcmp read whole
        // words past a short name's end, which memory checkers rightly cannot vouch for.
        exact[i] = ownBase.size() == setBase.size() &&
                   std::equal(ownBase.c_str(), ownBase.c_str() + ownBase.size(), setBase.c_str());
    }
    uint32_t after = 0;
    for (bool any = true; any;) {
        any = false;
        size_t next = SetFolder::kNone;
        for (size_t i = 0; i < set.Files().size(); ++i) {
            const uint32_t number = set.Files()[i].nameNumber;
            if (!(set.*wanted)(i) || (found != 0 && number <= after))
                continue;
            if (next == SetFolder::kNone || number < set.Files()[next].nameNumber ||
                (number == set.Files()[next].nameNumber && exact[i] != 0 && exact[next] == 0))
                next = i;
        }
        if (next == SetFolder::kNone)
            break;
        any = true;
        const SetFolderFile& file = set.Files()[next];
        after = file.nameNumber;
        if (list != nullptr) {
            if (found >= *count)
                return COFRAN_FAIL(KS_KIND_TOO_SMALL);
            _KS_IMG_HEAD head = file.head;
            _KS_IMG_TAIL tail = file.tail;
            if (!HasReadableHead(file.state)) {
                // No head that reads: which version and file it was is not known.
                head.VersionIndex = KS_IMG_NUMBER_UNKNOWN;
                head.FileNumber = KS_IMG_NUMBER_UNKNOWN;
                head.Base = 0;
            }
            if (!IsFinishedState(file.state)) {
                std::memset(&tail, 0, sizeof tail);
                tail.Base = head.Base;
            }
            FillImg(list[found], head, tail, file.path.c_str());
        }
        ++found;
    }
    *count = found;
    return 0;
}

bool CofranSetFiles::PreferredBase(const wchar_t* path, const uint8_t* setId, CofranText& base) const
{
    CofranText given;
    _KS_IMG_HEAD head;
    bool ofSet = false;
    if (!GivenFile(path, setId, given, head, ofSet))
        return false;
    return ofSet ? ImageNaming::OwnBase(given, head.NameNumber, base) : base.assign(session_.baseName);
}

bool CofranSetFiles::PreferredFirst(_KS_IMG* list, const CofranBuffer<unsigned char>& preferred)
{
    CofranBuffer<_KS_IMG> ordered;
    if (!ordered.reserve(preferred.size()))
        return false;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < preferred.size(); ++i)
            if ((preferred[i] != 0) == (pass == 0) && !ordered.push_back(list[i]))
                return false;
    for (size_t i = 0; i < ordered.size(); ++i)
        list[i] = ordered[i];
    return true;
}

unsigned long CofranSetFiles::FindSetFile(const CofranText& folder, const CofranText* names, size_t nameCount,
                                          const CofranText& previousHeadPath, const uint8_t* setId,
                                          uint32_t fileNumber, CofranText& found, _KS_IMG_HEAD& head,
                                          _KS_IMG_TAIL& tail) const
{
    // Whether a candidate is the wanted file; damaged is set when it is there but does
    // not read as a file (its head or tail spoilt: kept in unreadable), or reads as
    // this set's file but not the wanted one.
    CofranText unreadable;
    auto accept = [&](CofranText& candidate, bool& damaged) {
        CofranFile file;
        const unsigned long opened = OpenImageEnds(file, candidate.c_str(), &head, &tail);
        if (KSFailed(opened)) {
            if (KSResultKind(opened) != KS_KIND_OPEN_FAILED) {
                damaged = true;
                if (unreadable.empty() && !unreadable.assign(candidate))
                    return false;
            }
            return false;
        }
        if (std::memcmp(head.SetId, setId, 16) != 0)
            return false; // a file of another set that happens to bear the name
        if (head.FileNumber != fileNumber) {
            damaged = true;
            return false;
        }
        found = static_cast<CofranText&&>(candidate);
        return true;
    };
    // A file of a wanted name that is there but damaged ends the search: a later name
    // or the folder the set records would give the original the copy was made from,
    // and a check or restore of the copy would read the original in its place.
    bool damaged = false;
    CofranBuffer<CofranText> listing;
    const bool listed = ScanFolder(folder, listing);
    CofranText candidate;
    for (size_t n = 0; n < nameCount; ++n) {
        const CofranText& name = names[n];
        if (name.empty())
            continue;
        if (!Joined(folder, name, candidate))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        if (accept(candidate, damaged))
            return 0;
        if (listed)
            for (const CofranText& other : listing) {
                if (!ImageNaming::SameNameIgnoringCase(other, name))
                    continue;
                if (!Joined(folder, other, candidate))
                    return COFRAN_FAIL(KS_KIND_NO_MEMORY);
                if (accept(candidate, damaged))
                    return 0;
            }
        if (damaged && !unreadable.empty()) {
            found = static_cast<CofranText&&>(unreadable);
            return COFRAN_FAIL(KS_KIND_BAD_DATA);
        }
        if (damaged)
            return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    }
    if (previousHeadPath.empty())
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    if (!candidate.assign(previousHeadPath))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    return accept(candidate, damaged) ? 0 : COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
}

unsigned long CofranSetFiles::ListSetFrom(const CofranText& start, const CofranText& folder,
                                          const CofranText& setBase, _KS_IMG* list, unsigned long* count)
{
    CofranFile file;
    _KS_IMG_HEAD head;
    _KS_IMG_TAIL tail;
    if (KSFailed(OpenImageEnds(file, start.c_str(), &head, &tail)))
        return COFRAN_FAIL(KS_KIND_OPEN_FAILED);
    const BlobCodec::Settings settings = DirectoryLists::SettingsFor(head, &session_.cipher);
    CofranBuffer<_KS_VERSION> versions;
    CofranBuffer<_KS_IMGNAME_NO> names;
    unsigned long rc;
    if (KSFailed(rc = DirectoryLists::Versions(file, file_.Codec(), settings, tail, versions)) ||
        KSFailed(rc = DirectoryLists::Names(file, file_.Codec(), settings, tail, names)))
        return rc;
    file.Close();
    if (versions.empty()) {
        *count = 0;
        return 0;
    }
    const uint64_t needed = VersionChain::FileCount(versions.data(), versions.size() - 1);
    // Every needed file is named in the file-name list; a version list that claims
    // more is damaged, and callers size their lists by this count.
    if (needed > names.size())
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    if (needed == 0 || list == nullptr) {
        *count = static_cast<unsigned long>(needed);
        return 0;
    }
    if (*count < needed)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    const uint32_t chainFirstFile = versions[VersionChain::First(versions.data(), versions.size() - 1)].FirstFile;

    unsigned long filled = 0;
    CofranText path;
    if (!path.assign(start))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    uint8_t setId[16];
    std::memcpy(setId, head.SetId, 16);
    CofranText startBase;
    if (!ImageNaming::OwnBase(start, head.NameNumber, startBase))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    // A file of the set that is there under its name but does not read (its head or
    // tail damaged) is listed all the same, as the file of its number: a reader that
    // needs it opens it and says it is damaged, naming it, and nobody asks the user
    // for a file that lies where the set does. What its head would say comes from
    // the set's lists.
    bool damaged = false;
    uint32_t number = head.FileNumber;
    uint64_t laterBase = 0; // the base of the file listed before the damaged one
    for (;;) {
        if (damaged)
            FillDamagedImg(list[filled++], number, versions, names, laterBase, path.c_str());
        else
            FillImg(list[filled++], head, tail, path.c_str());
        const bool chainStart = number <= chainFirstFile && (damaged || (head.Flags & KS_FLAG_CHAIN) == 0);
        if (chainStart || filled >= needed || number == 0)
            break;
        const uint32_t wanted = number - 1;
        uint32_t nameNumber = 0;
        uint64_t base = damaged ? 0 : tail.Base;
        for (const _KS_IMGNAME_NO& n : names) {
            if (n.FileNumber == wanted)
                nameNumber = n.NameNumber;
            if (damaged && n.FileNumber == number)
                base = n.Base;
        }
        // Named first as the set is read (a set copied or renamed as a whole), then as
        // the file listed from is, then by the listed set's own base name (the object
        // may hold another set open).
        CofranText headBase, previous, next;
        if (!damaged && (!Utf16Text::FromUtf16(head.BaseName, KS_BASE_NAME_UNITS, headBase) ||
                         !Utf16Text::FromUtf16(head.PrevPath, KS_HEAD_PATH_UNITS, previous)))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        const CofranText* bases[] = {&setBase, &startBase, headBase.empty() ? &session_.baseName : &headBase};
        CofranText names[3];
        for (size_t b = 0; b < 3; ++b) {
            if (!bases[b]->empty() && !ImageNaming::FileName(CofranText(), *bases[b], nameNumber, names[b]))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            for (size_t earlier = 0; earlier < b; ++earlier)
                if (ImageNaming::SameNameIgnoringCase(names[earlier], names[b]))
                    names[b].clear();
        }
        const unsigned long found = FindSetFile(folder, names, 3, previous, setId, wanted, next, head, tail);
        if (KSResultKind(found) == KS_KIND_NO_MEMORY)
            return found;
        damaged = KSResultKind(found) == KS_KIND_BAD_DATA;
        if (KSFailed(found) && !damaged)
            break;
        laterBase = base;
        number = wanted;
        path = static_cast<CofranText&&>(next);
    }
    *count = filled;
    return 0;
}

unsigned long CofranSetFiles::CheckCofranVer(const _KS_VERSION* version)
{
    if (version == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    if (!file_.IsOpen())
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    const unsigned long use = session_.Use();
    if (use != KS_OPEN_SEQUENTIAL && use != KS_OPEN_BACKUP && use != KS_OPEN_SEQUENTIAL_ALT)
        return COFRAN_FAIL(KS_KIND_WRONG_OBJECT);
    if (session_.DiscSet())
        return 0;
    CofranBuffer<_KS_VERSION> versions;
    unsigned long rc = file_.LoadVersions(versions);
    if (KSFailed(rc))
        return rc;
    size_t at = versions.size();
    for (size_t i = versions.size(); i > 0; --i)
        if (versions[i - 1].Index == version->Index) {
            at = i - 1;
            break;
        }
    if (at == versions.size())
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN); // no such version in this set
    const _KS_VERSION& v = versions[at];

    // Sized by the count the set's own lists give, never by a version record alone.
    unsigned long count = 0;
    if (KSFailed(rc = GetBackupImg(nullptr, &count)))
        return rc;
    CofranBuffer<_KS_IMG> files;
    if (!files.resize(count == 0 ? 1 : count))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (KSFailed(rc = GetBackupImg(files.data(), &count)))
        return rc;
    if (count < v.FileCount || v.FileCount == 0)
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    const uint32_t lastFile = v.FirstFile + v.FileCount - 1;
    size_t from = count;
    for (size_t i = 0; i < count; ++i)
        if (files[i].FileNumber == lastFile) {
            from = i;
            break;
        }
    if (from == count)
        return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    for (size_t i = from + 1; i < count; ++i)
        if (files[i].FileNumber + 1 != files[i - 1].FileNumber)
            return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
    return 0;
}

unsigned long CofranSetFiles::GetLabelNoFromOffset(const _KS_VERSION* versions, unsigned long versionCount,
                                            const _KS_CDINFO* labels, unsigned long labelCount,
                                            const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                            unsigned long long offset, unsigned long* labelIndex,
                                            unsigned long* fileNumber) const
{
    (void)versionCount;
    if (versions == nullptr || labels == nullptr || names == nullptr || labelIndex == nullptr || fileNumber == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    const _KS_IMGNAME_NO* name = NameForOffset(names, nameCount, offset);
    if (name == nullptr)
        return COFRAN_FAIL(KS_KIND_OTHER_FILE);
    for (unsigned long i = 0; i < labelCount; ++i) {
        const uint64_t first = labels[i].FirstFile;
        if (name->FileNumber >= first && name->FileNumber < first + labels[i].FileCount) {
            *labelIndex = labels[i].Index;
            *fileNumber = name->FileNumber;
            return 0;
        }
    }
    return COFRAN_FAIL(KS_KIND_OTHER_FILE);
}

unsigned long CofranSetFiles::NameOfSetFile(const _KS_IMGNAME_NO& entry, CofranText& path) const
{
    // A set opened through a copy or a renamed file is named as that file is; the
    // name its head records serves only where no file of the own name is there and
    // a file of the recorded name is the set's file of that number.
    CofranText own, recorded;
    if (!ImageNaming::FileName(session_.folder, session_.baseName, entry.NameNumber, own) ||
        !ImageNaming::FileName(CofranText(), session_.recordedBaseName, entry.NameNumber, recorded))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (!session_.recordedBaseName.empty() && !SetFileSpelling::Exists(own.c_str())) {
        CofranText found;
        _KS_IMG_HEAD head;
        _KS_IMG_TAIL tail;
        const unsigned long rc = FindSetFile(session_.folder, &recorded, 1, CofranText(), file_.Head().SetId,
                                             entry.FileNumber, found, head, tail);
        if (KSResultKind(rc) == KS_KIND_NO_MEMORY)
            return rc;
        if (KSSucceeded(rc)) {
            path = static_cast<CofranText&&>(found);
            return 0;
        }
    }
    path = static_cast<CofranText&&>(own);
    return 0;
}

unsigned long CofranSetFiles::GetCofranNameFromOffset(const _KS_VERSION* versions, unsigned long versionCount,
                                               const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                               unsigned long long offset, wchar_t* out, unsigned long outChars,
                                               unsigned long* fileNumber) const
{
    (void)versionCount;
    if (versions == nullptr || names == nullptr || out == nullptr || fileNumber == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    const _KS_IMGNAME_NO* name = NameForOffset(names, nameCount, offset);
    if (name == nullptr)
        return COFRAN_FAIL(KS_KIND_OTHER_FILE);
    CofranText path;
    const unsigned long rc = NameOfSetFile(*name, path);
    if (KSFailed(rc))
        return rc;
    if (!ImageNaming::CopyOut(path.c_str(), out, outChars))
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    *fileNumber = name->FileNumber;
    return 0;
}

unsigned long CofranSetFiles::GetCofranNameFromCofranNo(const _KS_VERSION* versions, unsigned long versionCount,
                                                 const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                                 unsigned long long fileNumber, wchar_t* out, unsigned long outChars) const
{
    (void)versionCount;
    if (versions == nullptr || names == nullptr || out == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    for (unsigned long i = 0; i < nameCount; ++i)
        if (names[i].FileNumber == fileNumber) {
            CofranText path;
            const unsigned long rc = NameOfSetFile(names[i], path);
            if (KSFailed(rc))
                return rc;
            return ImageNaming::CopyOut(path.c_str(), out, outChars) ? 0 : COFRAN_FAIL(KS_KIND_TOO_SMALL);
        }
    return COFRAN_FAIL(KS_KIND_OTHER_FILE);
}
