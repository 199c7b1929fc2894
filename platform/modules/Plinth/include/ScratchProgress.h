// How the resizers report a copy onto or out of a scratch volume: the copy's own
// 0..100 goes to the step the caller set (CCallBackOperate::SetRange), and its outcome
// becomes the resizer's result (the resizers share the codes 2 read failed, 3 write
// failed and the cancel answer).
#pragma once

#include <cstdint>

#include "CCallBackOperate.h"
#include "CScratchVolume.h"

class CScratchStepWatch : public IScratchWatch {
public:
    explicit CScratchStepWatch(CCallBackOperate& progress) : progress_(progress) {}
    bool Tick(uint64_t done, uint64_t total) override
    {
        if (total != 0)
            progress_.SetPercent(static_cast<unsigned long>(done * 100 / total));
        return !progress_.Cancelled();
    }

private:
    CCallBackOperate& progress_;
};

inline unsigned long ScratchOutcomeResult(CScratchVolume::Outcome outcome)
{
    switch (outcome) {
    case CScratchVolume::kDone:
        return 0;
    case CScratchVolume::kReadFailed:
        return 2;
    case CScratchVolume::kCancelled:
        return KS_OPERATE_CANCELLED;
    default:
        return 3;
    }
}
