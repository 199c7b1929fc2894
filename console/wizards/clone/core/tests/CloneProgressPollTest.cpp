/*
 * Unit tests that feed CloneProgressPoll a scripted series of progress snapshots and check the log
 * lines, labels, bar fractions and end states that Step returns. Further tests cover the size and
 * file-system text helpers, the summary lines and the codes CloneBackCall returns. Progress builds
 * one snapshot, and ThreeSources and ThreePlanned give the source and destination records of a
 * three-partition disk. Each test makes its own poll, because Step keeps state between calls: an
 * item already announced is not announced again.
 */
#include "CloneProgressPoll.h"

#include <gtest/gtest.h>

#include "CloneRecordsBuilder.h"

#include <cstring>

#include "CloneProgressTexts.h"

namespace {

// Zeroes the whole record first, so every field not passed here is 0; total and item are percents.
_KS_PROGRESS_INFO Progress(uint32_t state, uint16_t count, uint16_t current, uint32_t total = 0, uint32_t item = 0,
                           uint32_t result = 0)
{
    _KS_PROGRESS_INFO p;
    std::memset(&p, 0, sizeof p);
    p.State = state;
    p.ItemCount = count;
    p.CurrentItem = current;
    p.OverallPercent = total;
    p.ItemPercent = item;
    p.Result = result;
    return p;
}

// VolumeType 2, 4 and 6 print as FAT16, NTFS and Unformatted. At 2048 sectors per MB the sizes are
// 1000 MB, 1536 MB and 1 MB.
std::vector<_RESTORE_INFO> ThreeSources()
{
    std::vector<_RESTORE_INFO> items(3);
    std::memset(items.data(), 0, sizeof(_RESTORE_INFO) * items.size());
    items[0].VolumeType = 2;
    items[0].SectorCount = 2048 * 1000;
    items[1].VolumeType = 4;
    items[1].SectorCount = 2048 * 1536;
    items[2].VolumeType = 6;
    items[2].SectorCount = 2048;
    return items;
}

// The sizes planned on the destination: the FAT16 and NTFS volumes shrunk, the
// unformatted one kept.
std::vector<_RESTORE_INFO> ThreePlanned()
{
    std::vector<_RESTORE_INFO> items = ThreeSources();
    // 2048 * 300 prints as 300.00 MB. 2048 * 1100 is 1100 MB, which prints as 1.07 GB (1100 / 1024
    // ≈ 1.074).
    items[0].SectorCount = 2048 * 300;
    items[1].SectorCount = 2048 * 1100;
    return items;
}

// ItemCount is 4, and item 0 yields only the "Cloning disk" heading. Items 1 to 3 announce
// partitions 1 to 3 with the planned size, so 300.00 MB rather than the source's 1000.00 MB.
TEST(CloneProgressPoll, EveryPartitionIsAnnouncedOnceFromOneWithItsPlannedSizeAndTheBootTrackNever)
{
    CloneProgressPoll poll;
    const std::vector<_RESTORE_INFO> sources = ThreeSources();
    const std::vector<_RESTORE_INFO> planned = ThreePlanned();
    std::vector<std::string> log;
    // Each value is repeated except 2, so any duplicate announcement would push the log past four
    // lines.
    const uint16_t sequence[] = {0, 0, 1, 1, 2, 3, 3};
    for (uint16_t current : sequence)
        for (const CloneLogLine& line : poll.Step(Progress(2, 4, current), sources, planned).lines)
            log.push_back(line.text);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "Cloning disk");
    EXPECT_EQ(log[1], "\n              Partition: 1\n            File system: FAT16\n                   Size: 300.00 MB\n");
    EXPECT_EQ(log[2], "\n              Partition: 2\n            File system: NTFS\n                   Size: 1.07 GB\n");
    EXPECT_EQ(log[3], "\n              Partition: 3\n            File system: Unformatted\n                   Size: 1.00 MB\n");
}

// State 1 gives the "Initialize!" label with empty bars, state 2 gives percent labels with
// fractions of percent / 100, state 3 finishes, state 4 cancels and state 7 leaves the bars
// untouched.
TEST(CloneProgressPoll, StatesDriveLabelsBarsAndTheEnd)
{
    CloneProgressPoll poll;
    const std::vector<_RESTORE_INFO> sources = ThreeSources();
    ClonePollStep init = poll.Step(Progress(1, 0, 0), sources, sources);
    EXPECT_TRUE(init.setProgress);
    EXPECT_EQ(Val(init.totalLabel), "Initialize!");
    EXPECT_EQ(Val(init.currentLabel), "");
    EXPECT_EQ(Val(init.total), 0.0);
    EXPECT_EQ(Val(init.end), ClonePollEnd::Running);

    ClonePollStep run = poll.Step(Progress(2, 4, 1, 40, 75), sources, sources);
    EXPECT_EQ(Val(run.totalLabel), "Total progress:40%");
    EXPECT_EQ(Val(run.currentLabel), "Current operation progress:75%");
    EXPECT_DOUBLE_EQ(run.total, 0.40);
    EXPECT_DOUBLE_EQ(run.current, 0.75);

    // The engine's Result is handed back unchanged in result when the run finishes.
    ClonePollStep done = poll.Step(Progress(3, 4, 3, 100, 100, 0x00051009), sources, sources);
    EXPECT_EQ(Val(done.end), ClonePollEnd::Finished);
    EXPECT_EQ(Val(done.result), 0x00051009u);
    EXPECT_EQ(Val(poll.Step(Progress(4, 4, 2, 50, 10), sources, sources).end), ClonePollEnd::Cancelled);
    EXPECT_FALSE(poll.Step(Progress(7, 4, 2), sources, sources).setProgress);
}

// Sizes are sectors of 512 bytes: 94353 * 512 = 48308736 bytes, and / 1048576 that is 46.07 MB. GB
// is the largest unit, so 4 TiB prints as 4096.00 GB.
TEST(CloneProgressTexts, SizesAndFileSystemNames)
{
    // As the layout page prints them: the demo's 94,353 and 32,130 sectors are 46.07 MB
    // and 15.69 MB (the progress page said "46MB" and "15MB").
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0.00 KB"},          {94353, "46.07 MB"},        {32130, "15.69 MB"},
        {2048 * 1000ull, "1000.00 MB"}, {2048 * 1536ull, "1.50 GB"}, {2048ull * 1024 * 4096, "4096.00 GB"},
    };
    for (const auto& row : sizes)
        EXPECT_EQ(GetSizeString(row.first), Val(row.second)) << row.first;
    const std::pair<uint16_t, const char*> names[] = {{1, "FAT12"}, {2, "FAT16"}, {3, "FAT32"}, {4, "NTFS"},
                                                      {6, "Unformatted"}, {8, "Other(BitLocker Encrypted)"},
                                                      {5, "Other"}, {255, "Other"}};
    for (const auto& row : names)
        EXPECT_STREQ(CloneFileSystemName(row.first), row.second) << row.first;
    // Disk indexes 0 and 1 are the lists' Disk 1 and Disk 2.
    EXPECT_EQ(CloneSummaryFrom(0), "                From : Disk 1\n");
    // The To line ends with an extra blank line that the From line lacks.
    EXPECT_EQ(CloneSummaryTo(1), "                  To : Disk 2\n\n");
}

// Message 1 is the only one that yields 0. Every other message tried, including 0 and 0x100,
// yields the same fixed code.
TEST(CloneBackCall, OnlyAPathRequestGoesOn)
{
    EXPECT_EQ(CloneBackCall(nullptr, 1, nullptr), 0u);
    for (unsigned long message : {0ul, 2ul, 3ul, 0x100ul})
        EXPECT_EQ(CloneBackCall(nullptr, message, nullptr), 0x00941607u) << message;
}

} // namespace
