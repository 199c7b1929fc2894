#include "FileDiskPlace.h"

bool FileDiskRange(const std::wstring& path, DiskRange& range)
{
    const FileDiskPlace place = FindFileDiskPlace(path);
    if (!place.onDisk || place.sectors == 0)
        return false;
    range = DiskRange{place.disk, place.start, place.sectors};
    return true;
}

std::wstring FolderOfFile(const std::wstring& path)
{
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return path;
    // "C:\x" lies in "C:\", and "/x" in "/": the root keeps its separator.
    return path.substr(0, cut == 0 || (cut == 2 && path[1] == L':') ? cut + 1 : cut);
}
