// A small split set for the tests of what a set's reader takes from its files: the
// fixture disk's FAT32 volume (a few MiB of files) backed up by the backup engine, then
// written again through the image writer into three files, continued the way the
// engine continues a full file (its smallest split size is 50 MiB, which would make
// every run of a sweep read a hundred MiB). The volume runs through all three files,
// so each of them holds a copy of its run index and lists it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ThreeFileSet {
    std::string folder;
    std::vector<std::string> files; // paths, first to last
    std::wstring password;          // empty: the set is not encrypted
};

// Made in a folder of its own; level 0 stores blocks as they are, 6 deflates them.
ThreeFileSet MakeThreeFileSet(const std::string& name, uint32_t level, const std::wstring& password);

// The places of a file that hold no block data, by file position [begin, end).
struct SetFileRegion {
    std::string name;
    uint64_t begin = 0;
    uint64_t end = 0;
};
// The head, the folder list (the directory blobs before the data), the run-index copy
// of the volume (written just before the volume list), the volume list and the tail.
std::vector<SetFileRegion> NonDataRegions(const std::string& file);

// Where the run-index copy of the file's volume lies, and what its volume list says
// of it once decoded (level 0 without a password only: the list is kept as it is).
struct RunIndexCopy {
    uint64_t begin = 0; // file position of the run index's head
    uint32_t raw = 0;
};
bool FindRunIndexCopy(const std::string& file, RunIndexCopy& copy);
// The file position of the volume list and its stored size.
bool FindVolumeList(const std::string& file, uint64_t& begin, uint32_t& stored);

// Flips the bits of mask in the byte at a file position.
bool FlipBits(const std::string& file, uint64_t pos, uint8_t mask);
// A copy of the set's files in a folder of its own; the copies' paths.
std::vector<std::string> CopyThreeFileSet(const ThreeFileSet& set, const std::string& folder);
