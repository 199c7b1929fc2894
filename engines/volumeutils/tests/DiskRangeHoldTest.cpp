// The holds runs take on the disk map's disks: conflicting ranges refused, other
// ranges free, all of a request or none of it, given back at Release and at the end
// of the holding object, and a disk that cannot be written refused for writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "CDiskMap.h"
#include "DiskRangeHold.h"
#include "KSPlatformControl.h"

namespace {

const DiskRange kFirst{0, 2048, 4096};
const DiskRange kSecond{0, 6144, 4096};
const DiskRange kAcross{0, 6000, 200}; // the end of the first and the start of the second

class DiskRangeHoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KSPlatformReset();
        char folder[] = "/tmp/disk-range-hold-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        folder_ = folder;
        disk_ = folder_ + "/disk.img";
        ASSERT_EQ(0, std::system(("truncate -s 8M '" + disk_ + "'").c_str()));
        setenv(CDiskMap::kImagesVariable, disk_.c_str(), 1);
    }
    void TearDown() override
    {
        std::system(("chattr -i '" + disk_ + "' 2>/dev/null; rm -rf '" + folder_ + "'").c_str());
        unsetenv(CDiskMap::kImagesVariable);
        KSPlatformReset();
    }
    std::string folder_;
    std::string disk_;
};

TEST_F(DiskRangeHoldTest, ConflictingRangesAreRefusedAndOthersStayFree)
{
    CDiskRangeHold writer;
    ASSERT_EQ(DiskHoldResult::kHeld, writer.Hold({kFirst}, {}));
    const struct {
        const char* what;
        std::vector<DiskRange> writes, reads;
        DiskHoldResult expected;
    } cases[] = {
        {"the same partition written", {kFirst}, {}, DiskHoldResult::kInUse},
        {"the same partition read", {}, {kFirst}, DiskHoldResult::kInUse},
        {"a range across its end", {kAcross}, {}, DiskHoldResult::kInUse},
        {"another partition written", {kSecond}, {}, DiskHoldResult::kHeld},
        {"another partition read", {}, {kSecond}, DiskHoldResult::kHeld},
        {"the boot track written", {BootTrackOf(0)}, {}, DiskHoldResult::kHeld},
    };
    for (const auto& c : cases) {
        CDiskRangeHold other;
        EXPECT_EQ(c.expected, other.Hold(c.writes, c.reads)) << c.what;
        EXPECT_EQ(c.expected == DiskHoldResult::kHeld, other.HoldsAny()) << c.what;
    }
    writer.Release();
    CDiskRangeHold after;
    EXPECT_EQ(DiskHoldResult::kHeld, after.Hold({kFirst}, {})) << "given back at Release";
}

TEST_F(DiskRangeHoldTest, ReadersShareAndKeepWritersOut)
{
    CDiskRangeHold first, second;
    ASSERT_EQ(DiskHoldResult::kHeld, first.Hold({}, {BootTrackOf(0), kFirst}));
    EXPECT_EQ(DiskHoldResult::kHeld, second.Hold({}, {kFirst, kAcross}));
    {
        CDiskRangeHold writer;
        EXPECT_EQ(DiskHoldResult::kInUse, writer.Hold({BootTrackOf(0)}, {}));
    }
    first.Release();
    second.Release();
    CDiskRangeHold writer;
    EXPECT_EQ(DiskHoldResult::kHeld, writer.Hold({BootTrackOf(0), kAcross}, {}));
}

TEST_F(DiskRangeHoldTest, ARefusedRequestGivesBackWhatItTook)
{
    CDiskRangeHold holder;
    ASSERT_EQ(DiskHoldResult::kHeld, holder.Hold({kSecond}, {}));
    {
        CDiskRangeHold refused;
        EXPECT_EQ(DiskHoldResult::kInUse, refused.Hold({kFirst, kSecond}, {}));
        EXPECT_FALSE(refused.HoldsAny());
        CDiskRangeHold free;
        EXPECT_EQ(DiskHoldResult::kHeld, free.Hold({kFirst}, {})) << "the first range was given back";
    }
    // An object asks again for what it holds already without refusing itself, and
    // its end gives everything back.
    {
        CDiskRangeHold run;
        ASSERT_EQ(DiskHoldResult::kHeld, run.Hold({kFirst}, {}));
        EXPECT_EQ(DiskHoldResult::kHeld, run.Hold({DiskRange{0, 1000, 2000}, BootTrackOf(0)}, {}));
        EXPECT_EQ(DiskHoldResult::kHeld, run.Hold({kFirst}, {}));
    }
    holder.Release();
    CDiskRangeHold whole;
    EXPECT_EQ(DiskHoldResult::kHeld, whole.Hold({DiskRange{0, 0, 16384}}, {}));
}

// As root a file of mode 0444 still opens for writing; the immutable flag stops root too.
TEST_F(DiskRangeHoldTest, ADiskThatCannotBeWrittenIsRefusedForWriting)
{
    if (std::system(("chattr +i '" + disk_ + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "the file system of /tmp does not keep the immutable flag";
    const int fd = open(disk_.c_str(), O_RDWR);
    if (fd >= 0) {
        close(fd);
        GTEST_SKIP() << "the immutable flag does not stop this process from writing";
    }
    CDiskRangeHold writer;
    EXPECT_EQ(DiskHoldResult::kWriteProtected, writer.Hold({kFirst}, {}));
    EXPECT_FALSE(writer.HoldsAny());
    CDiskRangeHold reader;
    EXPECT_EQ(DiskHoldResult::kHeld, reader.Hold({}, {kFirst}));
}

} // namespace
