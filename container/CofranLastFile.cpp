// Finding the last file of a set from one of its files. The files named as the set
// is read (as the given file is) are the set as the user copied or renamed it, and
// they alone say where it ends: a copy taken before a version was appended to its
// original ends where it was taken, and a file of the set named otherwise never
// adds a version or a file past it. Such a file serves only as a link the copy
// lacks in the middle of its chain, when the set's files are listed. Among the
// files so named the set ends where SetFolder says: at the last file that closes a
// backup run, or at a damaged file after it, whose damage the reader then reports.
#include "CofranSetFiles.h"

#include "CofranResult.h"
#include "FolderScan.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "SetFileSpelling.h"
#include "SetFileState.h"
#include "SetFolder.h"

namespace {

// A file whose head never reached the disk or was damaged since, named as the next
// file of a set: the file of that set named with the highest lower number that has a
// head, to find the set from. False when there is none.
bool SetFileBefore(const CofranText& folder, const CofranBuffer<CofranText>& names, const CofranText& given,
                   CofranText& found)
{
    CofranText name, base;
    size_t nameAt = given.size();
    while (nameAt > 0 && given[nameAt - 1] != L'/' && given[nameAt - 1] != L'\\')
        --nameAt;
    if (!name.assign(given.c_str() + nameAt, given.size() - nameAt))
        return false;
    // The base is the name without its trailing digits and extension.
    size_t stem = name.size() >= 4 ? name.size() - 4 : 0;
    while (stem > 0 && name[stem - 1] >= L'0' && name[stem - 1] <= L'9')
        --stem;
    uint32_t number = 0;
    if (!base.assign(name.c_str(), stem) || !ImageNaming::NumberedName(name, base, number) || number == 0)
        return false;
    uint32_t best = 0;
    bool have = false;
    CofranText candidate;
    for (const CofranText& other : names) {
        uint32_t n = 0;
        _KS_IMG_HEAD head;
        if (!ImageNaming::NumberedName(other, base, n) || n >= number || (have && n < best) ||
            !candidate.assign(folder) || !candidate.append(other) || !ReadImageHead(candidate.c_str(), &head))
            continue;
        if (!found.assign(candidate))
            return false;
        best = n;
        have = true;
    }
    return have;
}

} // namespace

unsigned long CofranSetFiles::FindLastFile(const wchar_t* asked, bool byNameNumber, CofranText& setBase,
                                           CofranText& last)
{
    CofranText path;
    if (!SetFileSpelling::Existing(asked, path) || !last.assign(path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    CofranText folder;
    if (!ImageNaming::SearchFolderOf(path.c_str(), folder))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    CofranBuffer<CofranText> names;
    _KS_IMG_HEAD head;
    if (!ReadImageHead(path.c_str(), &head)) {
        // The user may pick the newest file of a set whose head a crash left
        // unwritten, or one damaged since: the set is found from the file named
        // before it.
        CofranText before;
        _KS_IMG_TAIL tail;
        const SetFileState state = ClassifySetFile(path.c_str(), &head, &tail);
        const bool setsFile = state == SetFileState::NoBytes || state == SetFileState::PartHead ||
                              state == SetFileState::HeadDamaged;
        if (setsFile && ScanFolder(folder, names) && SetFileBefore(folder, names, path, before))
            return FindLastFile(before.c_str(), byNameNumber, setBase, last);
        return 0;
    }
    if (!ScanFolder(folder, names))
        return COFRAN_FAIL(KS_KIND_SEARCH_FAILED);
    // A file whose name does not follow the naming rule has no files named like it:
    // it stands alone.
    if (setBase.empty() && !ImageNaming::OwnBase(path, head.NameNumber, setBase))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (setBase.empty())
        return 0;
    SetFolder set;
    const unsigned long rc = set.Scan(folder, names, head.SetId, setBase);
    if (KSFailed(rc))
        return rc;
    const size_t end = set.End(byNameNumber);
    if (end != SetFolder::kNone && !last.assign(set.Files()[end].path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    return 0;
}
