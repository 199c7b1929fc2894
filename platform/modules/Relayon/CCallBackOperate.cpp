/*
 * Wraps the caller's progress function and context, sending each message through Send; the current
 * step's range and the last percent sent are kept so that, between StartOperation and
 * EndOperation, the percent reported never falls.
 */
#include "CCallBackOperate.h"

#include <cstdio>

CCallBackOperate::CCallBackOperate(KS_OPERATE_CALLBACK callback, void* context)
    : callback_(callback), context_(context)
{
}

unsigned long CCallBackOperate::Send(unsigned long kind, unsigned long value, unsigned long value2)
{
    return callback_ != nullptr ? callback_(context_, kind, value, value2) : 0;
}

void CCallBackOperate::StartOperation(unsigned long startValue, unsigned long operationId)
{
    from_ = sent_ = 0;
    to_ = 100;
    Send(KS_OPERATE_START, startValue);
    Send(KS_OPERATE_BEGIN, operationId, 0);
}

void CCallBackOperate::StartFileSystemOperation(unsigned long weight) { Send(KS_OPERATE_WEIGHT, weight); }

void CCallBackOperate::SetRange(unsigned long from, unsigned long to)
{
    // Both ends are clamped to 100 and to_ never falls below from_: (90, 50) gives [90, 90].
    from_ = from < 100 ? from : 100;
    to_ = to < from_ ? from_ : (to < 100 ? to : 100);
}

void CCallBackOperate::SetPercent(unsigned long percent)
{
    if (percent > 100)
        percent = 100;
    // In the range 50..90, a step's 25 becomes 50 + 40 * 25 / 100 = 60; a value equal to the last
    // one sent is sent again.
    const unsigned long mapped = from_ + (to_ - from_) * percent / 100;
    if (mapped < sent_)
        return;
    sent_ = mapped;
    Send(KS_OPERATE_PERCENT, mapped);
}

void CCallBackOperate::EndOperation()
{
    // Later SetPercent calls can only send 100 again, until the next StartOperation.
    sent_ = 100;
    Send(KS_OPERATE_DONE);
}

// A null callback answers 0, so it never cancels.
bool CCallBackOperate::Cancelled() { return Send(KS_OPERATE_CANCEL_POLL) == KS_OPERATE_CANCELLED; }

extern "C" int LoadOperationName(unsigned long operationId, char* text, const void*)
{
    if (text == nullptr)
        return 0;
    const char* name = "Copying data";
    switch (operationId) {
    case KS_OPERATION_NTFS_RESIZE:
        name = "Resizing the NTFS volume";
        break;
    case KS_OPERATION_NTFS_COPY:
        name = "Copying the NTFS volume";
        break;
    case KS_OPERATION_FAT_COPY:
        name = "Copying the FAT volume";
        break;
    default:
        break;
    }
    // Unknown ids get the generic name; snprintf stops at 127 characters and the zero.
    std::snprintf(text, 128, "%s", name);
    return 1;
}
