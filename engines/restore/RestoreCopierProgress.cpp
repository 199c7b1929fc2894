/*
 * Turns an outside copier's progress messages into the engine's progress record.
 * RestoreCopierProgress moves the context for each message kind, then calls RefreshFromCopier.
 * That function computes the copier's running total and hands the keeper the gain since the last
 * refresh, with the operation's name. Percent messages and cancel polls pass through Due, each
 * with its own timestamp, so they refresh at most every half second. Other kinds refresh every
 * time; a scale reset and unknown kinds refresh nothing.
 */
#include "RestoreCopierProgress.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "CCallBackOperate.h"
#include "CRestoreProgress.h"

namespace {
// Percent messages and cancel polls refresh the record at most this often: often
// enough that it moves at least once a second while a copier reports.
constexpr DWORD kCopierRefreshMs = 500;

void RefreshFromCopier(RestoreCopierContext& c)
{
    // Scale times weight times operation percent, in 64 bits so the product cannot wrap, over
    // 10000, plus base: scale 100, weight 95, percent 40 gives 38; after all-done (base 100,
    // percent 0) it gives 100.
    const double total = double(static_cast<uint32_t>(uint64_t(c.scale) * c.weight * c.operationPercent / 10000)) + c.base;
    char name[128] = {};
    uint32_t grow = 0;
    std::wstring text;
    // Only a nonzero answer from the name loader counts; otherwise the keeper gets a gain of 0 and
    // no text, and lastTotal stays as it was.
    const bool named = c.operationName(c.operationId, name, c.info) != 0;
    if (named) {
        // What the copier's total gained since the last refresh; a total that falls
        // back (a new operation of the same run) adds nothing until it passes the
        // last one again, so nothing is counted twice.
        if (total > double(c.lastTotal)) {
            grow = static_cast<uint32_t>(total - double(c.lastTotal));
            c.lastTotal = static_cast<uint32_t>(total);
        }
        // Terminated here in case the loader filled all 128 bytes.
        name[sizeof name - 1] = '\0';
        wchar_t wide[128] = {};
        std::mbstowcs(wide, name, 127);
        text = wide;
    }
    c.keeper->RefreshFromCopier(grow, named ? &text : nullptr);
}

bool Due(RestoreCopierContext& c, DWORD& last, bool& refreshed)
{
    const DWORD now = c.tick();
    // Unsigned subtraction keeps the interval right across a tick wraparound; the first call of
    // each throttle is always due because refreshed starts false.
    if (refreshed && static_cast<DWORD>(now - last) < kCopierRefreshMs)
        return false;
    last = now;
    refreshed = true;
    return true;
}
}

void BeginCopierContext(RestoreCopierContext& context, CRestoreProgress& keeper, uint32_t share)
{
    // Zeroes every counter, throttle and flag before the non-zero fields and the two function
    // pointers are set.
    std::memset(static_cast<void*>(&context), 0, sizeof context);
    context.scale = 100;
    context.share = share;
    context.keeper = &keeper;
    context.tick = GetTickCount;
    context.operationName = LoadOperationName;
}

unsigned long RestoreCopierProgress(void* context, unsigned long kind, unsigned long value, unsigned long value2)
{
    auto& c = *static_cast<RestoreCopierContext*>(context);
    switch (kind) {
    case KS_OPERATE_START:
        c.base = c.tenths = 0;
        c.startValue = static_cast<uint32_t>(value);
        break;
    case KS_OPERATE_TENTHS:
        c.tenths = double(value) / 10;
        break;
    case KS_OPERATE_ALL_DONE:
        c.operationPercent = 0;
        c.base = 100.0;
        break;
    case KS_OPERATE_SCALE:
        c.scale = static_cast<uint32_t>(value);
        break;
    case KS_OPERATE_SCALE_RESET:
        c.scale = 100;
        return 0;
    case KS_OPERATE_BEGIN:
        c.operationPercent = 0;
        c.weight = c.share;
        c.operationId = static_cast<uint32_t>(value);
        c.info = reinterpret_cast<const void*>(static_cast<uintptr_t>(value2));
        break;
    case KS_OPERATE_WEIGHT:
        c.weight = static_cast<uint32_t>(value);
        break;
    case KS_OPERATE_PERCENT:
    case KS_OPERATE_ADD_PERCENT: {
        // An added percent builds on the current one; both are capped at 100.
        const uint64_t percent = kind == KS_OPERATE_PERCENT ? value : uint64_t(c.operationPercent) + value;
        c.operationPercent = static_cast<uint32_t>(percent > 100 ? 100 : percent);
        if (!Due(c, c.lastPercentTick, c.percentRefreshed))
            return 0;
        break;
    }
    case KS_OPERATE_DONE:
        c.operationPercent = 100;
        break;
    case KS_OPERATE_CANCEL_POLL:
        // Cancel is checked before the throttle so every poll sees it, not just the due ones.
        if (c.keeper->cancel.load() != 0)
            return KS_OPERATE_CANCELLED;
        if (!Due(c, c.lastCancelTick, c.cancelRefreshed))
            return 0;
        break;
    default:
        return 0;
    }
    RefreshFromCopier(c);
    return 0;
}
