// What the device manager asks of the system it runs on: which disks there are and
// their names, the bytes of a disk, and what the system made of a partition (its
// volume's letter, whether it is mounted, whether the running system lives on it).
// Everything above this seam (the tree, the table rules, the table reader and writer
// over sectors) is the same on every system; posix/VessmarSystem.cpp answers from the
// disk map and the platform layer, windows/VessmarSystem.cpp from the Win32 calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DiskMapEntry.h"
#include "RunningSystemMounts.h"

// The disks that are there, in number order, and how many numbers the list takes
// (one past the last disk listed, there or not).
std::vector<DiskMapEntry> VessmarListDisks(unsigned& numbersTaken);
// "\\.\PhysicalDriveN" for disk number N.
std::string VessmarDeviceName(unsigned number);

// One disk opened for sector reads (and writes when asked). Every operation of an
// object that did not open answers false.
class CDiskFile {
public:
    CDiskFile(const std::string& path, bool writable);
    ~CDiskFile();
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    bool IsOpen() const;
    // Whole 512-byte sectors or nothing: a short read or write fails.
    bool Read(uint64_t first, unsigned count, void* buffer);
    bool Write(uint64_t first, unsigned count, const void* data);
    // The written sectors reach the disk; the system is told its table changed.
    bool Flush();

private:
    intptr_t handle_;
};

// The letter the system gave the volume of the partition starting at start; 0 for none.
char VessmarDriveLetter(const DiskMapEntry& disk, uint64_t start);
// Mounts or unmounts the partition's volume (giving it letter when it is to have one);
// 0 or a failure code.
unsigned long VessmarSetMounted(const DiskMapEntry& disk, uint64_t start, char letter, bool mounted);
bool VessmarIsMounted(const DiskMapEntry& disk, uint64_t start);
// Whether the running system works from the partition (it cannot be locked then).
RunningSystemRole VessmarRoleOf(const DiskMapEntry& disk, uint64_t start);
