// What the restore engine and the checker make of a set, each driven as the command
// executor drives it: the restore of the fixture's FAT32 volume onto a fresh target
// partition, and a whole check of the newest version. Every file request either
// makes is refused and counted: the files of the set are all where it lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SetReadOutcome {
    unsigned long result = 0;   // the run's result, or the refusal before it
    bool ran = false;           // the run started (the set was listed and queued)
    std::wstring text;          // the run's last progress text
    int requests = 0;           // files or discs asked for
};

// The kinds that say an image file is damaged (its data or a record fails the image's
// checks, a stored blob does not unpack or unpacks past its size, a head of another
// format version).
bool IsDamage(unsigned long result);

// Restores the volume of the set chosen by setFile onto the target disk's FAT32
// partition; target must have been made by a TargetDisk.
SetReadOutcome RestoreFat32(const std::string& setFile, const std::wstring& password);
SetReadOutcome CheckNewest(const std::string& setFile, const std::wstring& password);

// A target disk made once, put back to its fresh state before each restore.
class TargetDisk {
public:
    explicit TargetDisk(const std::string& folder);
    void Reset() const;
    // The bytes of the target's FAT32 partition.
    std::vector<unsigned char> Fat32Bytes() const;

private:
    std::string path_;
    std::vector<std::pair<uint64_t, std::vector<unsigned char>>> fresh_; // its data, by position
    uint64_t size_ = 0;
};
