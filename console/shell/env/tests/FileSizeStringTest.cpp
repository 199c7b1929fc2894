// Byte counts as the console shows them, at the unit bounds.
#include "RecoveryEnv.h"

#include <gtest/gtest.h>

// Each case sits at or next to a unit bound. 2^20 − 1 bytes is 1023.999 KB, which prints rounded
// as 1024.00, and 2^30 − 1 likewise gives 1024.00 MB.
TEST(FileSizeString, UnitBounds)
{
    struct Case {
        long long bytes;
        const char* text;
    } cases[] = {
        {0, "0.00 KB"},
        {-2048, "-2.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {5LL * 1073741824 + 536870912, "5.50 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFileSizeString(c.bytes), c.text) << c.bytes;
}

// The index is 0-based and the name adds 1, so 11 gives "Disk 12".
TEST(FileSizeString, DiskNamesCountFromOne)
{
    EXPECT_EQ("Disk 1", DiskName(0));
    EXPECT_EQ("Disk 2", DiskName(1));
    EXPECT_EQ("Disk 12", DiskName(11));
}
