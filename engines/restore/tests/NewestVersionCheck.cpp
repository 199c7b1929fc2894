/*
 * Runs the checker over the newest version of a set in the order the command executor uses. The
 * order is: password test, two-pass version and volume listings, image info, one AddCheck per
 * volume, an optional prompt callback, Execute, then polling every 5 ms until it finishes or is
 * cancelled. Each step runs only while rc is zero, so the first nonzero return becomes the result.
 */
#include "NewestVersionCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <utility>
#include <vector>

#include "IKSCheck.h"
#include "KSResult.h"

namespace {

unsigned long AnswerPrompt(void* context, unsigned long message, void* data)
{
    // The context is the CheckPromptAnswer passed to SetPromptCall, so answer must outlive the
    // run.
    return (*static_cast<const CheckPromptAnswer*>(context))(message, data);
}

} // namespace

NewestVersionCheck CheckNewestVersion(std::wstring path, int* prompts)
{
    if (prompts == nullptr)
        return CheckNewestVersionAnswering(std::move(path), nullptr);
    // A disc or file prompt that nobody should see: every file the run needs is there.
    return CheckNewestVersionAnswering(std::move(path), [prompts](unsigned long, void*) {
        ++*prompts;
        // Counts the prompt and refuses it with a fixed console-module result.
        return static_cast<unsigned long>(KS_RESULT(KS_MODULE_CONSOLE, 0x607));
    });
}

NewestVersionCheck CheckNewestVersionAnswering(std::wstring path, const CheckPromptAnswer& answer)
{
    NewestVersionCheck out;
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectCheck(0, 7, &object));
    IKSCheck* check = static_cast<IKSCheck*>(object);
    // Any nonzero answer becomes ~0ul and skips every later step.
    unsigned long rc = check->IsPwdProtect(&path[0]) == 0 ? 0 : ~0ul;
    int count = 0;
    if (rc == 0)
        rc = check->GetImageVersions(nullptr, 0, &count, &path[0]);
    // Sized at least 1 so the last element below exists even when nothing was listed; the last
    // listed version is the one checked.
    std::vector<_KS_VERSION> list(count > 0 ? static_cast<size_t>(count) : 1);
    if (rc == 0)
        rc = check->GetImageVersions(list.data(), static_cast<unsigned long>(list.size()), &count, &path[0]);
    out.versions = static_cast<unsigned long>(count);
    _KS_VERSION version = list[list.size() - 1];
    int volumes = 0;
    if (rc == 0)
        rc = check->GetImgVolumes(nullptr, 0, &volumes, &version);
    std::vector<_KS_VOLUME> records(volumes > 0 ? static_cast<size_t>(volumes) : 1);
    if (rc == 0)
        rc = check->GetImgVolumes(records.data(), static_cast<unsigned long>(records.size()), &volumes, &version);
    if (rc == 0)
        rc = check->SetImgInfo(&version, &path[0]);
    for (int i = 0; rc == 0 && i < volumes; ++i)
        rc = check->AddCheck(&records[static_cast<size_t>(i)]);
    if (rc == 0 && answer)
        rc = check->SetPromptCall(AnswerPrompt, const_cast<CheckPromptAnswer*>(&answer));
    if (rc == 0)
        rc = check->Execute();
    if (rc == 0) {
        _KS_PROGRESS_INFO record;
        do {
            usleep(5000);
            check->GetCheckProgress(&record);
        } while (record.State != KS_CHECK_STATE_FINISH && record.State != KS_CHECK_STATE_USER_CANCEL);
        rc = record.Result;
        out.text = record.Text;
    }
    check->Release();
    out.result = rc;
    return out;
}
