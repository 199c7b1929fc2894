// Finding the last file of a set from one of its files. The files named as the set
// is read (as the given file is) are the set as the user copied or renamed it, and
// they alone say where it ends: a copy taken before a version was appended to its
// original ends where it was taken, and a file of the set named otherwise never
// adds a version or a file past it. Such a file serves only as a link the copy
// lacks in the middle of its chain, when the set's files are listed. A file that a
// backup never finished (a valid head, no tail) belongs to no set: every reader
// sees the set as ending at its last finished file.
#include "CofranSetFiles.h"

#include <cstring>

#include "CofranResult.h"
#include "FolderScan.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "SetFileSpelling.h"

namespace {

// A finished file of the set, as a candidate for its last one.
struct EndCandidate {
    uint32_t number = 0;
    bool closesRun = false; // its tail ends a backup run: the set is complete there
};

} // namespace

unsigned long CofranSetFiles::FindLastFile(const wchar_t* asked, bool byNameNumber, CofranText& setBase,
                                           CofranText& last)
{
    CofranText path;
    if (!SetFileSpelling::Existing(asked, path) || !last.assign(path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    _KS_IMG_HEAD head;
    _KS_IMG_TAIL tail;
    const ImageFileState given = ReadImageState(path.c_str(), &head, &tail);
    if (given == ImageFileState::NotImage)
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
    auto numberOf = [byNameNumber](const _KS_IMG_HEAD& h) { return byNameNumber ? h.NameNumber : h.FileNumber; };
    // The highest of the set's finished files so named; on equal numbers the later
    // found wins. An unfinished file (a backup cut off while writing it) is no part
    // of the set: the set ends at its last finished file, and the highest that
    // closes a run where the run that was cut off had finished files already.
    bool found = given == ImageFileState::Finished;
    EndCandidate best{numberOf(head), found && tail.EndState == KS_TAIL_SET_COMPLETE};
    bool foundClosing = best.closesRun;
    EndCandidate bestClosing = best;
    CofranText lastClosing;
    if (!lastClosing.assign(path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    bool unfinishedAbove = false;
    uint32_t highestUnfinished = 0;
    CofranText candidate, candidateBase;
    for (const CofranText& name : names) {
        if (!candidate.assign(folder) || !candidate.append(name))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        _KS_IMG_HEAD other;
        _KS_IMG_TAIL otherTail;
        const ImageFileState state = ReadImageState(candidate.c_str(), &other, &otherTail);
        if (state == ImageFileState::NotImage || std::memcmp(other.SetId, head.SetId, 16) != 0)
            continue;
        if (!ImageNaming::OwnBase(candidate, other.NameNumber, candidateBase))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        if (!ImageNaming::SameNameIgnoringCase(candidateBase, setBase))
            continue;
        const uint32_t number = numberOf(other);
        if (state == ImageFileState::Unfinished) {
            if (!unfinishedAbove || number > highestUnfinished)
                highestUnfinished = number;
            unfinishedAbove = true;
            continue;
        }
        const bool closesRun = otherTail.EndState == KS_TAIL_SET_COMPLETE;
        if (!found || number >= best.number) {
            best = {number, closesRun};
            found = true;
            if (!last.assign(candidate))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        }
        if (closesRun && (!foundClosing || number >= bestClosing.number)) {
            bestClosing = {number, true};
            foundClosing = true;
            if (!lastClosing.assign(candidate))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
        }
    }
    // The run that was cut off went on past its last finished file: the set ends where
    // the run before it closed.
    if (found && !best.closesRun && unfinishedAbove && highestUnfinished > best.number && foundClosing)
        last = static_cast<CofranText&&>(lastClosing);
    return 0;
}
