/*
 * Builds image checkers for the benchmarks and runs one full check of a set. CheckWorkersAsked
 * sets RVD_CHECK_WORKERS to 1 for OneWorker and puts back the earlier value, or unsets it, when
 * destroyed, so it must outlive the run. RunCheck steps the checker through versions, volume count
 * and list, image info, one AddCheck per volume, Execute and join, stopping at the first nonzero
 * code.
 */
#include "CheckRun.h"

#include <pthread.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CImageCheck.h"
#include "CheckBlockWorkers.h"

namespace {

IKSCofran* NewImage()
{
    void* object = nullptr;
    return KSCreateObjectImg(0x10000, 1, &object) == 0 ? static_cast<IKSCofran*>(object) : nullptr;
}

} // namespace

CheckWorkersAsked::CheckWorkersAsked(CheckBlocks blocks)
{
    // The getenv text is copied into before_ at once, since the setenv below may overwrite it.
    const char* before = std::getenv(CheckBlockWorkers::kVariable);
    had_ = before != nullptr;
    if (had_)
        before_ = before;
    if (blocks == CheckBlocks::OneWorker)
        setenv(CheckBlockWorkers::kVariable, "1", 1);
}

CheckWorkersAsked::~CheckWorkersAsked()
{
    if (had_)
        setenv(CheckBlockWorkers::kVariable, before_.c_str(), 1);
    else
        unsetenv(CheckBlockWorkers::kVariable);
}

CImageCheck* NewChecker(CheckBlocks blocks)
{
    // Without an image maker the checker walks its blocks on its own thread.
    return blocks == CheckBlocks::Walk ? new CImageCheck(NewImage(), pthread_create, nullptr) : new CImageCheck();
}

unsigned long RunCheck(const std::string& set, CheckBlocks blocks)
{
    const CheckWorkersAsked asked(blocks);
    std::wstring path(set.begin(), set.end());
    CImageCheck* check = NewChecker(blocks);
    _KS_VERSION version{};
    int count = 1;
    // The set has no password: asking settles it.
    unsigned long rc = check->IsPwdProtect(&path[0]) == 0 ? 0 : 1;
    if (rc == 0)
        rc = check->GetImageVersions(&version, 1, &count, &path[0]);
    int volumes = 0;
    // A null buffer and zero capacity ask only for the volume count.
    if (rc == 0)
        rc = check->GetImgVolumes(nullptr, 0, &volumes, &version);
    // Never sized zero: with no volumes the list holds one unused entry and no check is added.
    std::vector<_KS_VOLUME> list(static_cast<size_t>(volumes > 0 ? volumes : 1));
    if (rc == 0)
        rc = check->GetImgVolumes(list.data(), static_cast<unsigned long>(list.size()), &volumes, &version);
    if (rc == 0)
        rc = check->SetImgInfo(&version, &path[0]);
    for (int i = 0; rc == 0 && i < volumes; ++i)
        rc = check->AddCheck(&list[static_cast<size_t>(i)]);
    if (rc == 0)
        rc = check->Execute();
    if (rc == 0) {
        check->JoinWorker();
        _KS_PROGRESS_INFO record;
        check->GetCheckProgress(&record);
        rc = record.Result;
    }
    check->Release();
    return rc;
}
