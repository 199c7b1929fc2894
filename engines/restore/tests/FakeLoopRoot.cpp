/*
 * Fakes the mount of a disk-image partition. It writes, under a scratch root, a mountinfo line
 * that gives /mnt/P2 the folder's own device numbers with loop57 as its source, and loop57's
 * backing file, byte offset and sector count. The disk map's root variable points at that root
 * until destruction.
 */
#include "FakeLoopRoot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>

#include "CDiskMap.h"

namespace {
void WriteUnder(const std::string& path, const std::string& text)
{
    // mkdir -p of everything before the last slash, so the nested /proc and /sys folders exist
    // before the file is written.
    ASSERT_EQ(0, std::system(("mkdir -p '" + path.substr(0, path.rfind('/')) + "'").c_str()));
    std::ofstream(path) << text;
}
}

FakeLoopRoot::FakeLoopRoot(const std::string& root, const std::string& setFolder, const std::string& image,
                           const FixturePartition& p)
{
    struct stat st;
    EXPECT_EQ(0, stat(setFolder.c_str(), &st));
    std::system(("rm -rf '" + root + "'").c_str());
    WriteUnder(root + "/proc/self/mountinfo",
               "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
               "95 22 " + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
                   " / /mnt/P2 ro,relatime - ext4 /dev/loop57 ro\n");
    WriteUnder(root + "/sys/block/loop57/loop/backing_file", image + "\n");
    // The loop offset is in bytes, so a partition at sector 4096 gives 2097152.
    WriteUnder(root + "/sys/block/loop57/loop/offset", std::to_string(p.start * 512) + "\n");
    WriteUnder(root + "/sys/block/loop57/size", std::to_string(p.sectors) + "\n");
    setenv(CDiskMap::kRootVariable, root.c_str(), 1);
}

FakeLoopRoot::~FakeLoopRoot() { unsetenv(CDiskMap::kRootVariable); }
