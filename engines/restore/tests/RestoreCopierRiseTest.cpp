// The progress record while an outside copier runs: the copiers report their own
// percent (our cluster copies their count, ntfsresize what it prints),
// and the record the caller polls rises through it, never standing at one value from
// the copier's start to its end. The real copiers run; they are wrapped only to read
// the record at each of their messages, and under a clock that makes every message
// due, so what is seen does not hang on how fast the machine is.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CRestore.h"
#include "IBrasketModule.h"
#include "Mirrane.h"
#include "RestoreCopierProgress.h"
#include "RestoreFixture.h"
#include "RestoreServices.h"
#include "Stretta.h"

namespace {
constexpr uint64_t kTargetStart = 2048;

// What the caller's poll reads at each message of the copier.
std::mutex g_seenLock;
std::vector<_KS_PROGRESS_INFO> g_seen;
IKSRestore* g_engine = nullptr;

DWORD WINAPI EveryMessageDue()
{
    static std::atomic<DWORD> now{0};
    return now += 1000;
}

unsigned long Watched(void* context, unsigned long kind, unsigned long value, unsigned long value2)
{
    const unsigned long answer = RestoreCopierProgress(context, kind, value, value2);
    _KS_PROGRESS_INFO record{};
    g_engine->GetRestoreProgress(&record);
    std::lock_guard<std::mutex> hold(g_seenLock);
    g_seen.push_back(record);
    return answer;
}

void WatchContext(void* context)
{
    static_cast<RestoreCopierContext*>(context)->tick = EveryMessageDue;
}

unsigned long WatchedCopyNtfs(const KSPartitionPlace* target, const KSPartitionPlace* again, KS_OPERATE_CALLBACK,
                              void* context, const KSVolumeSource* source)
{
    WatchContext(context);
    return CopyNTFSVolume(target, again, Watched, context, source);
}

unsigned long WatchedResizeNtfs(const KSPartitionPlace* target, long long first, long long again, long long count,
                                long long sourceStart, KS_OPERATE_CALLBACK, void* context)
{
    WatchContext(context);
    return StrettaVolume(target, first, again, count, sourceStart, Watched, context);
}

class WatchedFatCopier : public IBrasketModule {
public:
    IObject* GetInterface(const char*) override { return this; }
    unsigned long Release() override { return 0; }
    unsigned long AddRef() override { return 1; }
    unsigned long ObjectReserved3() override { return 0; }
    unsigned long ObjectReserved4() override { return 0; }
    unsigned long CopyFatVolume(const KSFatCopyBlock* block, const KSVolumeSource* source) override
    {
        IBrasketModule* real = DefaultRestoreServices().openFatCopier();
        if (real == nullptr)
            return BRASKET_BAD_ARGUMENT;
        KSFatCopyBlock watched = *block;
        WatchContext(watched.context);
        watched.callback = Watched;
        return real->CopyFatVolume(&watched, source);
    }
};
WatchedFatCopier g_fatCopier;
IBrasketModule* OpenWatchedFatCopier() { return &g_fatCopier; }

// A fresh disk of 200 MiB with one partition at kTargetStart, named as disk 1.
void MakeTarget(const std::string& folder, uint64_t sectors, const char* type)
{
    const std::string target = folder + "/target.img";
    ASSERT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s 200M '" + target +
                              "' && printf 'label: dos\\n1 : start=2048, size=" + std::to_string(sectors) +
                              ", type=" + type + "\\n' | sfdisk --quiet '" + target + "' >/dev/null 2>&1")
                                 .c_str()));
    setenv(CDiskMap::kImagesVariable, (BackupDisk::Get().Path() + ":" + target).c_str(), 1);
}

TEST(RestoreCopierRise, TheRecordRisesThroughEveryCopierRun)
{
    const BackupDisk& disk = BackupDisk::Get();
    const struct Case {
        const char* what;
        const FixturePartition* source;
        uint64_t sectors;
        const char* type;
    } cases[] = {
        {"NTFS onto a smaller partition (copied, then shrunk)", &disk.ntfs, 24576, "7"},
        {"NTFS onto a larger partition (written, then grown)", &disk.ntfs, 98304, "7"},
        {"FAT16 onto a smaller partition (copied, resized)", &disk.fat16, 28000, "6"},
        // Its own 2 KiB clusters would be more than FAT16 holds there: laid out anew.
        {"FAT16 onto a larger partition with larger clusters", &disk.fat16, 300000, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv(CDiskMap::kImagesVariable, disk.Path().c_str(), 1);
        const std::string folder = MakeWorkFolder("restore-copier-rise");
        BackupRequest request;
        request.imagePath = Wide(folder + "/set.rvd");
        request.partitions = {c.source->index};
        ASSERT_EQ(0u, RunBackup(request).last.Result);
        std::wstring set = Wide(folder + "/" + FilesIn(folder).front());
        MakeTarget(folder, c.sectors, c.type);

        RestoreServices services = DefaultRestoreServices();
        services.copyNtfs = WatchedCopyNtfs;
        services.resizeNtfs = WatchedResizeNtfs;
        services.openFatCopier = OpenWatchedFatCopier;
        RestoreEngine engine(new CRestore(services));
        g_engine = engine.get();
        g_seen.clear();
        const _KS_VOLUME volume = FirstVolumeOf(engine.get(), set);
        _KS_VOLUME source = volume;
        _KS_RESTORE_TARGET target = TargetOf({kTargetStart, c.sectors});
        ASSERT_EQ(0u, engine->AddRestore(&source, &target, 0));
        const _KS_PROGRESS_INFO last = ExecuteAndWait(engine.get());
        ASSERT_EQ(last.Result, 0u) << std::hex << last.Result;
        EXPECT_EQ(last.ItemPercent, 100u);

        std::lock_guard<std::mutex> hold(g_seenLock);
        ASSERT_FALSE(g_seen.empty()) << "the copier ran";
        std::set<uint32_t> between;
        std::string sequence;
        for (const _KS_PROGRESS_INFO& r : g_seen)
            sequence += std::to_string(r.ItemPercent) + "/" + std::to_string(r.OverallPercent) + " ";
        SCOPED_TRACE(sequence);
        for (size_t i = 0; i < g_seen.size(); ++i) {
            const uint32_t item = g_seen[i].ItemPercent;
            if (item > 2 && item < 100)
                between.insert(item);
            if (i > 0) {
                EXPECT_GE(item, g_seen[i - 1].ItemPercent) << "at message " << i;
                EXPECT_GE(g_seen[i].OverallPercent, g_seen[i - 1].OverallPercent) << "at message " << i;
            }
        }
        // Not only where the copier started and 100 at the end: several steps between.
        EXPECT_GE(between.size(), 3u) << "first " << g_seen.front().ItemPercent << ", last "
                                      << g_seen.back().ItemPercent;
        EXPECT_GT(g_seen.back().ItemPercent, g_seen.front().ItemPercent + 40);
        g_engine = nullptr;
    }
}
}
