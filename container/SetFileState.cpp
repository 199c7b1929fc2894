#include "SetFileState.h"

#include "CofranFile.h"
#include "ImageEnds.h"
#include "KSResult.h"

namespace {

using S = SetFileState;
using A = SetFileAnswer;

// What the readers (listing, restore, check, mount), the writers (append, new
// backup) and a delete do with a file, by its state and place, when no live writer
// holds it. A held file the readers would call unfinished is being written (in use),
// and one a writer would replace refuses the writer (in use): see DecideSetFile.
struct Row {
    SetFileAnswer reader, writer, remove;
};

// [state][place], places in the order Foreign, InVersions, OpenRun, DamagedRun.
// Cells no folder can show (a closing file after the set's end, a user's file of the
// set) still answer: the safe way, nothing overwritten.
constexpr Row kTable[kSetFileStates][kSetFilePlaces] = {
    // NoBytes: never a version's file; after the end, the start of a run's file.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayUnfinished, A::Replace, A::Remove},
     {A::Pass, A::Keep, A::Remove}},
    // PartHead: the same, its head torn.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayUnfinished, A::Replace, A::Remove},
     {A::Pass, A::Keep, A::Remove}},
    // NoTail: a version's file cut short is read (and its damage told); after the
    // end, a run cut off.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayUnfinished, A::Replace, A::Remove},
     {A::Pass, A::Keep, A::Remove}},
    // HeadDamaged: finished and damaged: read where it is part of the versions (the
    // read reports it), named above the intact versions where it is newer.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayDamaged, A::RefuseDamaged, A::Remove},
     {A::SayDamaged, A::RefuseDamaged, A::Remove}},
    // TailDamaged: as a damaged head.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayDamaged, A::RefuseDamaged, A::Remove},
     {A::SayDamaged, A::RefuseDamaged, A::Remove}},
    // RunGoesOn: a version's file; after the end, a finished file of a run that
    // never closed, or of the run whose later file is damaged (kept with it).
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::SayUnfinished, A::Replace, A::Remove},
     {A::Pass, A::Keep, A::Remove}},
    // ClosesVersion: always part of the versions.
    {{A::Pass, A::Keep, A::Pass}, {A::Read, A::Keep, A::Remove}, {A::Read, A::Keep, A::Remove},
     {A::Pass, A::Keep, A::Remove}},
    // NotSetFile: nobody's business.
    {{A::Pass, A::Keep, A::Pass}, {A::Pass, A::Keep, A::Pass}, {A::Pass, A::Keep, A::Pass},
     {A::Pass, A::Keep, A::Pass}},
};

bool IsReader(SetRoad road)
{
    return road == SetRoad::Listing || road == SetRoad::Restore || road == SetRoad::Check || road == SetRoad::Mount;
}

} // namespace

SetFileAnswer DecideSetFile(SetRoad road, const SetFileCell& cell)
{
    // A letter-case twin of a file that answers its number as spelt is another copy:
    // the set named is read, written and deleted through its own spelling.
    if (!cell.exactName)
        return IsReader(road) ? A::Pass : road == SetRoad::Delete ? A::Pass : A::Keep;
    const Row& row = kTable[static_cast<int>(cell.state)][static_cast<int>(cell.place)];
    if (road == SetRoad::Delete)
        return row.remove;
    if (IsReader(road))
        return cell.held && row.reader == A::SayUnfinished ? A::SayInUse : row.reader;
    // An append and a new backup to the path of a set decide alike: a new backup to a
    // set with finished versions appends one.
    return cell.held && row.writer == A::Replace ? A::RefuseInUse : row.writer;
}

bool IsDamagedState(SetFileState state) { return state == S::HeadDamaged || state == S::TailDamaged; }

bool IsFinishedState(SetFileState state) { return state == S::RunGoesOn || state == S::ClosesVersion; }

bool HasReadableHead(SetFileState state)
{
    return state == S::NoTail || state == S::TailDamaged || state == S::RunGoesOn || state == S::ClosesVersion;
}

SetFileState ClassifySetFile(const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail)
{
    {
        CofranFile file;
        uint64_t size = 0;
        if (!file.OpenRead(path) || !file.Size(&size))
            return S::NotSetFile;
        if (size == 0)
            return S::NoBytes;
    }
    if (HeadNeverWritten(path))
        return S::PartHead;
    const bool tailRecord = EndHoldsTailRecord(path);
    if (!ReadImageHead(path, head))
        return tailRecord ? S::HeadDamaged : S::NotSetFile;
    CofranFile file;
    _KS_IMG_HEAD again;
    if (KSSucceeded(OpenImageEnds(file, path, &again, tail)))
        return tail->EndState == KS_TAIL_SET_COMPLETE ? S::ClosesVersion : S::RunGoesOn;
    return tailRecord ? S::TailDamaged : S::NoTail;
}
