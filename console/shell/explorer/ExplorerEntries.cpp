/*
 * Reads the filesystem for the explorer: tests names and folders, lists numbered mount folders,
 * labels mount points from their list files, and reads one folder into sorted entries. Every
 * directory test opens the directory, so an unreadable folder counts as absent or empty.
 */
#include "ExplorerEntries.h"

#include "MountListLine.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <strings.h>

// Compares from the last dot, ignoring case: "a.RVD" matches, while "a.rvd.bak" and "rvd" do not.
bool IsRvdFile(const char* name)
{
    if (name == nullptr)
        return false;
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot, ".rvd") == 0;
}

bool IsDir(const char* path)
{
    DIR* dir = path ? opendir(path) : nullptr;
    if (dir == nullptr)
        return false;
    closedir(dir);
    return true;
}

bool IsHasSubItem(const char* path)
{
    DIR* dir = path ? opendir(path) : nullptr;
    if (dir == nullptr)
        return false;
    bool any = false;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            any = true;
            break;
        }
    }
    closedir(dir);
    return any;
}

std::vector<std::string> ListMountFolders(const std::string& prefix)
{
    std::vector<std::string> folders;
    // Counts from 1 and stops at the first gap: with P1, P2 and P4 present, only P1 and P2 are
    // listed.
    for (int n = 1; n < 500; ++n) {
        const std::string path = prefix + std::to_string(n);
        if (!IsDir(path.c_str()))
            break;
        folders.push_back(path);
    }
    return folders;
}

std::string MountLabel(const std::string& listFile, const std::string& mountPoint)
{
    std::string line;
    // "[]" marks a mount point its list has no line for.
    if (!FindMountListLine(listFile, mountPoint, line))
        return "[]";
    return LabelOfListLine(line);
}

std::vector<ExplorerEntry> ReadExplorerFolder(const std::string& folder, bool listFiles)
{
    std::vector<ExplorerEntry> entries;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return entries;
    while (dirent* item = readdir(dir)) {
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        ExplorerEntry entry;
        entry.name = name;
        entry.fullPath = folder + "/" + name;
        entry.folder = IsDir(entry.fullPath.c_str());
        if (!entry.folder && !(listFiles && IsRvdFile(name.c_str())))
            continue;
        entry.hasChildren = entry.folder && IsHasSubItem(entry.fullPath.c_str());
        entries.push_back(entry);
    }
    closedir(dir);
    // Folders sort before files, then names compare without case. Names equal but for case fall
    // back to byte order, so "A" precedes "a".
    std::sort(entries.begin(), entries.end(), [](const ExplorerEntry& a, const ExplorerEntry& b) {
        if (a.folder != b.folder)
            return a.folder;
        const int caseless = strcasecmp(a.name.c_str(), b.name.c_str());
        return caseless != 0 ? caseless < 0 : a.name < b.name;
    });
    return entries;
}
