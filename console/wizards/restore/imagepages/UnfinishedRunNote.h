// What the image page says above a set's versions when the set's newest files hold
// a backup that never finished (killed, crashed, the power cut) or were cut short:
// their versions are not among those offered, and the user must not take the
// newest version offered for the newest backup made.
#pragma once

#include <string>
#include <vector>

// The files of the set at path after its last finished version, as the image
// container lists them, by name (without folder); empty when there are none.
std::vector<std::string> UnfinishedRunFiles(const std::string& path);
// The line naming them; empty for none.
std::string UnfinishedRunText(const std::vector<std::string>& names);
// The path of the file the set at path ends at, as the image container finds it
// (a damaged newest file included); empty when it cannot be found.
std::string SetLastFile(const std::string& path);
