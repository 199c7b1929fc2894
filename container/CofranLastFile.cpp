// Finding the last file of a set from one of its files. The files named as the set
// is read (as the given file is) are the set as the user copied or renamed it, and
// they alone say where it ends: a copy taken before a version was appended to its
// original ends where it was taken, and a file of the set named otherwise never
// adds a version or a file past it. Such a file serves only as a link the copy
// lacks in the middle of its chain, when the set's files are listed.
#include "CofranSetFiles.h"

#include <cstring>

#include "CofranResult.h"
#include "FolderScan.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "SetFileSpelling.h"

unsigned long CofranSetFiles::FindLastFile(const wchar_t* asked, bool byNameNumber, CofranText& setBase,
                                           CofranText& last)
{
    CofranText path;
    if (!SetFileSpelling::Existing(asked, path) || !last.assign(path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    _KS_IMG_HEAD head;
    if (!ReadImageHead(path.c_str(), &head))
        return 0;
    CofranText folder;
    if (!ImageNaming::SearchFolderOf(path.c_str(), folder))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    CofranBuffer<CofranText> names;
    if (!ScanFolder(folder, names))
        return COFRAN_FAIL(KS_KIND_SEARCH_FAILED);
    // A file whose name does not follow the naming rule has no files named like it:
    // it stands alone.
    if (setBase.empty() && !ImageNaming::OwnBase(path, head.NameNumber, setBase))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (setBase.empty())
        return 0;
    // The highest of the set's files so named; on equal numbers the later found wins.
    uint32_t best = byNameNumber ? head.NameNumber : head.FileNumber;
    CofranText candidate, candidateBase;
    for (const CofranText& name : names) {
        if (!candidate.assign(folder) || !candidate.append(name))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        _KS_IMG_HEAD other;
        if (!ReadImageHead(candidate.c_str(), &other) || std::memcmp(other.SetId, head.SetId, 16) != 0)
            continue;
        if (!ImageNaming::OwnBase(candidate, other.NameNumber, candidateBase))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        const uint32_t number = byNameNumber ? other.NameNumber : other.FileNumber;
        if (number < best || !ImageNaming::SameNameIgnoringCase(candidateBase, setBase))
            continue;
        best = number;
        if (!last.assign(candidate))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    }
    return 0;
}
