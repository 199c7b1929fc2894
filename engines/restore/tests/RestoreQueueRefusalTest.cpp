// Every refusal the restore engine can know before its run comes from the queueing
// call, so that a caller that queues first and writes the disk's table after never
// writes it for an item the run would refuse: a set on the target's own partition, a
// new stretch overlapping the partition of the same disk-image file that holds the
// set, the boot record of that disk, a target too small, a disk that is missing or ends
// before the target, a FAT length the copier cannot lay the volume onto, a copier that
// does not load. Each refused item leaves the target disk-image file byte for byte as
// it was (sha256sum, sfdisk --dump); an item that fits is taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CRestore.h"
#include "CommandOutput.h"
#include "FakeLoopRoot.h"
#include "IBrasketModule.h"
#include "KSResult.h"
#include "RestoreFixture.h"

namespace {

constexpr unsigned long kQueuedNotFound = 0x067;
constexpr unsigned long kQueuedModuleMissing = 0x002;
constexpr unsigned long kQueuedTargetHoldsSet = 0x25A;
constexpr unsigned long kQueuedDoesNotFit = 0x25B;
constexpr unsigned long kQueuedTempSpace = 0x263;

struct RefusalSets {
    std::string folder;
    std::wstring ntfs, fat16;
};

const RefusalSets& RefusalSetsMade()
{
    static const RefusalSets sets = [] {
        const BackupDisk& disk = BackupDisk::Get();
        RefusalSets s;
        s.folder = MakeWorkFolder("restore-queue-refusal");
        setenv(CDiskMap::kImagesVariable, disk.Path().c_str(), 1);
        s.ntfs = BackUpPartitionSet(s.folder + "/ntfs", disk.ntfs.index);
        s.fat16 = BackUpPartitionSet(s.folder + "/fat16", disk.fat16.index);
        return s;
    }();
    return sets;
}

IBrasketModule* RefusalNoFatCopier() { return nullptr; }

// An engine as the factory makes it, or with the FAT copier module missing.
RestoreEngine RefusalEngine(bool fatCopier)
{
    if (!fatCopier) {
        RestoreServices services = DefaultRestoreServices();
        services.openFatCopier = RefusalNoFatCopier;
        return RestoreEngine(new CRestore(services));
    }
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    return RestoreEngine(static_cast<IKSRestore*>(object));
}

// Lists the set and queues its volume onto target: the queueing call's result.
unsigned long RefusalQueue(IKSRestore* engine, const std::wstring& set, _KS_RESTORE_TARGET target, unsigned long option)
{
    _KS_VOLUME volume = FirstVolumeOf(engine, set);
    return engine->AddRestore(&volume, &target, option);
}

_KS_RESTORE_TARGET RefusalStretch(uint64_t first, uint64_t sectors, unsigned disk = kTargetDisk)
{
    _KS_RESTORE_TARGET t = TargetOf({first, sectors});
    t.DiskNumber = static_cast<uint8_t>(disk);
    return t;
}

TEST(RestoreQueueRefusal, EveryRefusalKnownBeforeTheRunComesFromTheQueueingCallWithTheDiskUntouched)
{
    const BackupDisk& disk = BackupDisk::Get();
    const RefusalSets& sets = RefusalSetsMade();
    const FixturePartition none{0, 0};
    const struct {
        const char* what;
        const std::wstring* set;
        _KS_RESTORE_TARGET target;
        unsigned long option;
        const FixturePartition* setLiesOn; // the target's partition holding the set's folder
        bool fatCopier;
        unsigned long kind; // 0: taken
    } cases[] = {
        {"the set on the target's own partition", &sets.ntfs, TargetOf(disk.ntfs), 0, &disk.ntfs, true,
         kQueuedTargetHoldsSet},
        {"a new stretch overlapping the partition holding the set", &sets.ntfs,
         RefusalStretch(disk.fat32.start - disk.ntfs.sectors / 2, disk.ntfs.sectors), 0, &disk.fat32, true, kQueuedTargetHoldsSet},
        {"the boot record of the disk holding the set", &sets.ntfs, RefusalStretch(0, 0), 0, &disk.fat32, true,
         kQueuedTargetHoldsSet},
        {"NTFS onto fewer sectors than it uses", &sets.ntfs, RefusalStretch(disk.ntfs.start, 4096), 0, &none, true,
         kQueuedDoesNotFit},
        {"every sector onto a shorter target", &sets.ntfs, RefusalStretch(disk.ntfs.start, 30000), 1, &none,
         true, kQueuedDoesNotFit},
        {"a disk that is not there", &sets.ntfs, RefusalStretch(disk.ntfs.start, disk.ntfs.sectors, 6), 0, &none, true,
         kQueuedNotFound},
        {"a stretch past the disk's end", &sets.ntfs, RefusalStretch(disk.fat16.start + 16384, disk.ntfs.sectors), 0, &none,
         true, kQueuedNotFound},
        {"FAT16 onto a length no cluster size keeps FAT16", &sets.fat16, RefusalStretch(disk.fat16.start, 4000), 0, &none,
         true, kQueuedDoesNotFit},
        {"FAT16 onto another length without the FAT copier", &sets.fat16, RefusalStretch(disk.fat16.start, 24576), 0, &none,
         false, kQueuedModuleMissing},
        {"FAT16 onto a length the copier lays it onto", &sets.fat16, RefusalStretch(disk.fat16.start, 24576), 0, &none, true,
         0},
        {"NTFS onto a partition of the disk beside the set's", &sets.ntfs, TargetOf(disk.ntfs), 0, &disk.fat32, true,
         0},
    };
    const std::string target = sets.folder + "/target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + target + "'").c_str()));
    setenv(CDiskMap::kImagesVariable, (disk.Path() + ":" + target).c_str(), 1);
    const std::string tableBefore = CommandOutput("sfdisk --dump '" + target + "'");
    const std::string hashBefore = CommandOutput("sha256sum < '" + target + "'");
    ASSERT_NE(std::string::npos, tableBefore.find("start=")) << "the target has partitions";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeLoopRoot> root;
        if (c.setLiesOn->sectors != 0) {
            const std::wstring& set = *c.set;
            const std::string file(set.begin(), set.end());
            root = std::make_unique<FakeLoopRoot>(sets.folder + "/root", file.substr(0, file.rfind('/')), target,
                                                  *c.setLiesOn);
        }
        RestoreEngine engine = RefusalEngine(c.fatCopier);
        const unsigned long result = RefusalQueue(engine.get(), *c.set, c.target, c.option);
        EXPECT_EQ(KSResultKind(result), c.kind) << std::hex << result;
        if (c.kind != 0) {
            EXPECT_EQ(KSResultModule(result), KS_MODULE_RESTORE) << std::hex << result;
        }
        EXPECT_EQ(tableBefore, CommandOutput("sfdisk --dump '" + target + "'"));
        EXPECT_EQ(hashBefore, CommandOutput("sha256sum < '" + target + "'")) << "the target is byte for byte as it was";
    }
}

// A FAT copier whose temporary folder is too small for the volume, whatever it is asked.
class CopierShortOfTemporarySpace : public IBrasketModule {
public:
    IObject* GetInterface(const char*) override { return this; }
    unsigned long Release() override { return 0; }
    unsigned long AddRef() override { return 1; }
    unsigned long ObjectReserved3() override { return 0; }
    unsigned long ObjectReserved4() override { return 0; }
    unsigned long CopyFatVolume(const KSFatCopyBlock*, const KSVolumeSource*) override { return BRASKET_WRITE_FAILED; }
    unsigned long CanCopyFatVolume(const _KS_VOLUME*, uint64_t, uint32_t) override { return BRASKET_TEMP_SPACE; }
};
CopierShortOfTemporarySpace g_copierShortOfSpace;
IBrasketModule* RefusalShortCopier() { return &g_copierShortOfSpace; }

// The FAT copier lays a volume straight onto the partition and stages nothing in the
// temporary folder ($TMPDIR, else /tmp): a folder with no room at all (one that does
// not exist) takes a FAT restore onto another length. A copier that answers that its
// temporary folder is too small has the item refused when it is queued (not an
// internal error halfway through the run), and the target is left as it was.
TEST(RestoreQueueRefusal, AFatRestoreIsRefusedWhenQueuedOnlyWhereTheCopierLacksTemporarySpace)
{
    const BackupDisk& disk = BackupDisk::Get();
    const RefusalSets& sets = RefusalSetsMade();
    const std::string target = sets.folder + "/temp-space-target.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + target + "'").c_str()));
    setenv(CDiskMap::kImagesVariable, (disk.Path() + ":" + target).c_str(), 1);
    const std::string hashBefore = CommandOutput("sha256sum < '" + target + "'");
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp != nullptr ? oldTmp : "";

    setenv("TMPDIR", (sets.folder + "/no-such-folder").c_str(), 1);
    unsigned long taken = 0;
    {
        // The item it takes holds the target's range until the engine is gone.
        RestoreEngine engine = RefusalEngine(true);
        taken = RefusalQueue(engine.get(), sets.fat16, RefusalStretch(disk.fat16.start, 24576), 0);
    }
    if (oldTmp != nullptr)
        setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    RestoreServices services = DefaultRestoreServices();
    services.openFatCopier = RefusalShortCopier;
    RestoreEngine shortEngine(new CRestore(services));
    const unsigned long refused =
        RefusalQueue(shortEngine.get(), sets.fat16, RefusalStretch(disk.fat16.start, 24576), 0);
    // At its own length the volume is written by the engine itself: the copier is not asked.
    const unsigned long ownLength =
        RefusalQueue(shortEngine.get(), sets.fat16, RefusalStretch(disk.fat16.start, disk.fat16.sectors), 0);

    EXPECT_EQ(0u, taken) << std::hex << taken;
    EXPECT_EQ(kQueuedTempSpace, KSResultKind(refused)) << std::hex << refused;
    EXPECT_EQ(KS_MODULE_RESTORE, KSResultModule(refused)) << std::hex << refused;
    EXPECT_EQ(0u, ownLength) << std::hex << ownLength;
    EXPECT_EQ(hashBefore, CommandOutput("sha256sum < '" + target + "'")) << "the target is byte for byte as it was";
}

} // namespace
