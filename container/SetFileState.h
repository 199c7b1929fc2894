// Every state a file named as an image set's can be in, where it lies in its set,
// and what each road that reads or writes the set does with it. Written once, here:
// SetFolder places the files (where the set ends), the writer asks what it may
// replace and what refuses its run, the readers' word on the files after the set's
// end asks what to say. A version belongs to a set only once the file closing it is
// finished; a file whose end holds a tail record was finished, and if anything of
// it does not read it is damaged, never taken for unfinished nor overwritten; a file
// whose end holds no tail is unfinished (or cut short), and only a run that holds
// the set replaces it.
#pragma once

#include <stdint.h>

#include "KSImageFormat.h"

// What the bytes of one file are.
enum class SetFileState : uint8_t {
    NoBytes,       // empty: a run's file whose first bytes still waited in its write buffer
    PartHead,      // fewer bytes than a head, the start of one
    NoTail,        // a head that reads, no tail record at the end: a run cut off in it, or cut short
    HeadDamaged,   // a head that does not read, a tail record at the end: finished, damaged since
    TailDamaged,   // a head that reads, a tail record that does not hold (or a length it does not give)
    RunGoesOn,     // finished, its run going on in a next file (tail +172 >= 0)
    ClosesVersion, // finished, closing its run's version (tail +172 = -1)
    NotSetFile,    // none of these: no head that reads and no tail record (a user's file)
};
constexpr int kSetFileStates = 8;

// Where the file lies, to the set whose name it bears.
enum class SetFilePlace : uint8_t {
    Foreign,    // its head carries another set's identifier, or it is no set's file
    InVersions, // at or before the file the set ends at (the last one closing a version)
    OpenRun,    // after the set's end, in a run that never closed: killed, crashed, cut short
    DamagedRun, // after the set's end, where a finished file after the end is damaged
};
constexpr int kSetFilePlaces = 4;

// The roads that read or write a set.
enum class SetRoad : uint8_t { Listing, Restore, Check, Mount, Append, NewBackup, Delete };

enum class SetFileAnswer : uint8_t {
    Read,          // a reader reads it as a file of the set's versions (and reports its damage)
    Pass,          // not the set's: left alone, not named
    SayUnfinished, // a reader names it, above the versions, as never finished or cut short
    SayInUse,      // a reader names it as being written by another backup now
    SayDamaged,    // a reader names it, above the intact versions, as damaged
    Keep,          // a writer never touches it, and its name is not taken
    Replace,       // a writer deletes or overwrites it: it was a run's that never closed
    RefuseInUse,   // the writing run is refused before it writes a byte: the set is in use
    RefuseDamaged, // the writing run is refused, naming the file: no version past damage
    Remove,        // a delete of the set removes it
};

struct SetFileCell {
    SetFileState state;
    SetFilePlace place;
    bool held;      // a live writer other than the asking one holds it
    bool exactName; // no other file answers its name number with a name spelt as asked
};

SetFileAnswer DecideSetFile(SetRoad road, const SetFileCell& cell);

bool IsDamagedState(SetFileState state);
bool IsFinishedState(SetFileState state);
// A head that reads: the file's set identifier and numbers are known.
bool HasReadableHead(SetFileState state);

// Reads what the file at path is. head is filled when the head reads, tail when the
// file is finished. A file that does not open is NotSetFile.
SetFileState ClassifySetFile(const wchar_t* path, _KS_IMG_HEAD* head, _KS_IMG_TAIL* tail);
