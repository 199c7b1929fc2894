// The copier progress function: each message moves its context, a refresh grows the
// current percent by what the copier's total gained, percent messages refresh at most
// twice a second, and a cancel poll answers 1223 once the user has cancelled.
#include <gtest/gtest.h>

#include <vector>

#include "CCallBackOperate.h"
#include "CRestoreProgress.h"
#include "RestoreCopierProgress.h"

namespace {
DWORD g_copierClock = 0;
DWORD CopierClock() { return g_copierClock; }
int NameEveryOperation(unsigned long, char* text, const void*)
{
    text[0] = 'x';
    text[1] = '\0';
    return 1;
}

// The first of count operations, at the worker's 2 %, with a copier run of an image's
// share under the test's clock.
struct CopierRun {
    explicit CopierRun(uint32_t count)
    {
        keeper.Begin(count, 0, false, false);
        keeper.BeginOperation(0);
        keeper.AddCurrentPercent(2);
        BeginCopierContext(context, keeper, kImageCopierShare);
        context.tick = CopierClock;
        context.operationName = NameEveryOperation;
    }
    CRestoreProgress keeper;
    RestoreCopierContext context;
};

TEST(CopierProgress, MessagesMoveTheCurrentAndOverallPercents)
{
    struct Step {
        DWORD clock;
        unsigned long kind, value;
        uint32_t current, overall; // the record after the message
    } steps[] = {
        {0, KS_OPERATE_START, 0, 2, 1},         // refresh: nothing gained yet
        {0, KS_OPERATE_BEGIN, 1, 2, 1},
        {0, KS_OPERATE_WEIGHT, 97, 2, 1},
        {0, KS_OPERATE_PERCENT, 50, 50, 25},    // 100 x 97 x 50 / 10000 = 48 gained
        {250, KS_OPERATE_PERCENT, 90, 50, 25},  // within half a second: kept, not shown
        {1000, KS_OPERATE_ADD_PERCENT, 30, 99, 49}, // 90 + 30 capped at 100: 97 in all
        {1000, KS_OPERATE_SCALE_RESET, 0, 99, 49},  // no refresh
        {1000, 12, 0, 99, 49},                      // unknown kinds do nothing
        {1000, KS_OPERATE_DONE, 0, 99, 49},         // nothing more gained
    };
    CopierRun run(2);
    CRestoreProgress& keeper = run.keeper;
    RestoreCopierContext& context = run.context;
    for (const Step& s : steps) {
        g_copierClock = s.clock;
        EXPECT_EQ(RestoreCopierProgress(&context, s.kind, s.value, 0), 0u);
        const _KS_PROGRESS_INFO record = keeper.Peek();
        EXPECT_EQ(record.ItemPercent, s.current) << s.kind << " " << s.value;
        EXPECT_EQ(record.OverallPercent, s.overall) << s.kind << " " << s.value;
    }
    EXPECT_EQ(keeper.Peek().Text[0], L'x');
    EXPECT_EQ(RestoreCopierProgress(&context, KS_OPERATE_CANCEL_POLL, 0, 0), 0u);
    keeper.cancel = 1;
    EXPECT_EQ(RestoreCopierProgress(&context, KS_OPERATE_CANCEL_POLL, 0, 0), KS_OPERATE_CANCELLED);
    CCallBackOperate relay(RestoreCopierProgress, &context);
    EXPECT_TRUE(relay.Cancelled());
}

// The copiers report their own percent and never a weight: the engine's share for the
// run is the weight of each operation they begin, so their percent moves the record.
// Their percent starts again at 0 with a new operation; nothing is counted twice.
TEST(CopierProgress, ACopierThatSendsNoWeightMovesThePercentOnceThrough)
{
    struct Step {
        DWORD clock;
        unsigned long kind, value;
        uint32_t current; // the record after the message
    } steps[] = {
        {0, KS_OPERATE_START, 0, 2},
        {0, KS_OPERATE_BEGIN, 3, 2},
        {0, KS_OPERATE_PERCENT, 10, 11},     // 97 x 10 / 100 = 9 gained
        {1000, KS_OPERATE_PERCENT, 60, 60},  // 58 in all
        {1000, KS_OPERATE_BEGIN, 1, 60},     // a second operation starts at 0
        {2000, KS_OPERATE_PERCENT, 30, 60},  // 29: below what was counted
        {3000, KS_OPERATE_PERCENT, 100, 99}, // 97: 39 more
    };
    CopierRun run(1);
    for (const Step& s : steps) {
        g_copierClock = s.clock;
        EXPECT_EQ(RestoreCopierProgress(&run.context, s.kind, s.value, 0), 0u);
        EXPECT_EQ(run.keeper.Peek().ItemPercent, s.current) << s.kind << " " << s.value;
    }
}

// A copier's steps (copy, resize, write) each count 0..100 into their own stretch of
// the operation's percent, which only rises.
TEST(CopierProgress, StepsOfACopierFillTheirStretchesInTurn)
{
    std::vector<unsigned long> sent;
    auto record = +[](void* into, unsigned long kind, unsigned long value, unsigned long) -> unsigned long {
        if (kind == KS_OPERATE_PERCENT)
            static_cast<std::vector<unsigned long>*>(into)->push_back(value);
        return 0;
    };
    CCallBackOperate relay(record, &sent);
    relay.StartOperation(0, KS_OPERATION_NTFS_COPY);
    relay.SetRange(0, 50);
    relay.SetPercent(0);
    relay.SetPercent(40);
    relay.SetPercent(100);
    relay.SetRange(50, 90);
    relay.SetPercent(0);
    relay.SetPercent(50);
    relay.SetPercent(20); // a pass of the resize tool starting again: not sent
    relay.SetPercent(150);
    relay.SetRange(90, 100);
    relay.SetPercent(50);
    EXPECT_EQ(sent, (std::vector<unsigned long>{0, 20, 50, 50, 70, 90, 95}));
    relay.StartOperation(0, KS_OPERATION_FAT_COPY);
    relay.SetPercent(10);
    EXPECT_EQ(sent.back(), 10u) << "a new run counts from 0 over the whole percent";
}
}
