// A folder seen, through a made-up /proc and /sys under RVD_ENV_ROOT, as the file
// system of a loop device over a disk-image file from a partition's offset: how the
// recovery scripts mount the partitions of a disk image at /mnt/P1.. . The engine then
// finds a set written into that folder on that partition of the image.
#pragma once

#include <string>

#include "BackupDisk.h"

class FakeLoopRoot {
public:
    FakeLoopRoot(const std::string& root, const std::string& setFolder, const std::string& image,
                 const FixturePartition& p);
    ~FakeLoopRoot();

private:
    FakeLoopRoot(const FakeLoopRoot&) = delete;
    FakeLoopRoot& operator=(const FakeLoopRoot&) = delete;
};
