// What the image page says above a set's versions when the set's newest files hold
// a backup that never finished (killed, crashed, the power cut) or were cut short:
// their versions are not among those offered, and the user must not take the
// newest version offered for the newest backup made. When another backup is writing
// those files now, the page says the set is in use instead.
#pragma once

#include <string>
#include <vector>

struct UnfinishedRunNote {
    // The files of the set after its last finished version, as the image container
    // lists them, by name (without folder); empty when there are none.
    std::vector<std::string> names;
    // The line the page shows above the versions; empty for none.
    std::string text;
};

// Of the set at path: any file of it, an unfinished one included.
UnfinishedRunNote UnfinishedRunNoteOf(const std::string& path);
// The path of the file the set at path ends at, as the image container finds it
// (a damaged newest file included); empty when it cannot be found.
std::string SetLastFile(const std::string& path);
