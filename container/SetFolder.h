// The files of one image set in its folder, named as the set is read, and where each
// lies in the set (SetFileState.h says what every road does with it). A version
// belongs to the set only once the file that closes its backup run (tail +172 = -1)
// is finished: the set ends at the last such file. The files after it are a run that
// never closed (finished files of that run, files with a head and no tail, files
// whose head never reached the disk), left by a crash, a power cut or a killed
// process, or cut short; or, where a file after it was finished and damaged since,
// a run kept whole for the damage to be named and never overwritten. A set no run
// of which closed is one such run, unless it lies on discs, where a disc may hold
// the middle of a run: it ends at its last finished file.
#pragma once

#include <stdint.h>

#include "CofranBuffer.h"
#include "CofranText.h"
#include "ImageEnds.h"
#include "KSImageFormat.h"
#include "SetFileState.h"

struct SetFolderFile {
    CofranText path;
    SetFileState state = SetFileState::NotSetFile;
    _KS_IMG_HEAD head{}; // valid when HasReadableHead(state)
    _KS_IMG_TAIL tail{}; // valid when IsFinishedState(state)
    uint32_t nameNumber = 0;
};

class SetFolder {
public:
    static constexpr size_t kNone = ~size_t(0);

    // The files in folder (its listing in names) named by setBase that carry setId,
    // and those of such a name whose head does not read but which are a set's file:
    // empty, a torn head, or a damaged head before a tail record. 0, or kind 0x008.
    unsigned long Scan(const CofranText& folder, const CofranBuffer<CofranText>& names, const uint8_t* setId,
                       const CofranText& setBase);

    const CofranBuffer<SetFolderFile>& Files() const { return files_; }
    // The file the set ends at, ordered by file number or by name number: the last
    // finished file that closes a run (on discs, the last finished file where none
    // does); where none is there, the last finished file, or a damaged file after it,
    // whose damage every reader then reports. kNone when there is none.
    size_t End(bool byNameNumber) const;
    SetFilePlace Place(size_t i) const;
    // What road does with file i; held: a live writer other than the asking one holds it.
    SetFileAnswer Decide(SetRoad road, size_t i, bool held) const;
    // Whether file i belongs to the run after the set's end that never closed: only
    // such a file may be replaced by the set's next backup.
    bool InUnfinishedRun(size_t i) const { return Place(i) == SetFilePlace::OpenRun; }
    // Whether file i is a damaged file after the set's end, which readers name above
    // the set's intact versions and which no writer passes.
    bool DamagedAfterEnd(size_t i) const;
    // Whether a delete of the set removes file i.
    bool RemovedWithSet(size_t i) const { return Decide(SetRoad::Delete, i, false) == SetFileAnswer::Remove; }

private:
    uint32_t NumberOf(size_t i, bool byNameNumber) const;
    size_t Highest(bool byNameNumber, bool (*wanted)(const SetFolderFile&)) const;
    // The last file that closes a run (on discs, the last finished file where none
    // does); kNone when there is none.
    size_t ClosingEnd(bool byNameNumber) const;
    bool OnDiscs() const;

    CofranBuffer<SetFolderFile> files_;
};
