// The engine's interface: what it accepts and refuses, its worker's start and end,
// and the faults its callers used to meet (a worker that never started, an image
// object that could not be made, a shared password).
#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

#include "CDiskMapRestoreDisks.h"
#include "CLogWriter.h"
#include "CRestore.h"
#include "KSPlatformControl.h"
#include "KSResult.h"

namespace {
// Engines are ended through Release rather than delete, so Engine holds a CRestore and calls
// Release when the pointer leaves scope.
struct EngineDeleter {
    void operator()(CRestore* r) const { r->Release(); }
};
using Engine = std::unique_ptr<CRestore, EngineDeleter>;

// FakeDisks answers every disk query from fields a test can set: one disk numbered 0 with 1 << 20
// sectors, its partitions copied out on each call, and its online state taken from the flag.
class FakeDisks : public IRestoreDisks {
public:
    bool ListPartitions(unsigned, std::vector<RestorePartition>& out) override
    {
        out = partitions;
        return true;
    }
    uint64_t DiskSectors(unsigned) override { return 1 << 20; }
    std::vector<unsigned> DiskNumbers() override { return {0}; }
    RestoreFilePlace PlaceOfFile(const std::wstring&) override { return {}; }
    bool DiskIsOnline(unsigned) override { return online; }
    // These disks are not there to hold.
    DiskHoldResult Hold(CDiskRangeHold&, const std::vector<DiskRange>&, const std::vector<DiskRange>&) override
    {
        // Hold reports kHeld without looking at either range list.
        return DiskHoldResult::kHeld;
    }
    // The one partition carries the same three numbers, 2048, 4096 and 2048, that PartitionTarget
    // sets.
    std::vector<RestorePartition> partitions{{2048, 4096, 2048}};
    bool online = true;
};

// Given as createImage, it clears the out pointer and returns a no-memory result from the
// container module, so any step that needs an image object fails.
unsigned long NoImage(unsigned long, unsigned long, void** out)
{
    *out = nullptr;
    return KS_RESULT(KS_MODULE_CONTAINER, KS_KIND_NO_MEMORY);
}

// Given as startThread, it returns 0, the value _beginthreadex gives when no thread starts.
uintptr_t NoThread(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) { return 0; }

// A worker held at its start until the test opens the gate.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    // Once set, open is never cleared, and g_gate is shared by every test in the program, so a
    // worker that reaches the gate after Open passes at once.
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        opened.notify_all();
    }
} g_gate;

// HeldJob carries the engine's own entry and argument into the new thread; HeldRun takes ownership
// of it.
struct HeldJob {
    unsigned(__stdcall* entry)(void*);
    void* argument;
};

unsigned __stdcall HeldRun(void* raw)
{
    // Owning the job from the first line means it is freed whichever way HeldRun returns.
    std::unique_ptr<HeldJob> job(static_cast<HeldJob*>(raw));
    {
        std::unique_lock<std::mutex> hold(g_gate.lock);
        // The predicate copes with spurious wakeups and with an Open that came before the wait.
        g_gate.opened.wait(hold, [] { return g_gate.open; });
    }
    // The engine's entry runs only after the gate opens, so until then its worker exists but has
    // done nothing.
    return job->entry(job->argument);
}

uintptr_t HeldThread(void*, unsigned, unsigned(__stdcall* entry)(void*), void* argument, unsigned, unsigned*)
{
    // It has _beginthreadex's signature but ignores the engine's security, stack, flags and id
    // arguments; the thread starts in HeldRun, and its handle is returned to the engine.
    return _beginthreadex(nullptr, 0, HeldRun, new HeldJob{entry, argument}, 0, nullptr);
}

// Starts from DefaultRestoreServices and replaces only the disks, so each test can then swap one
// more service.
RestoreServices Services(IRestoreDisks* disks)
{
    RestoreServices s = DefaultRestoreServices();
    s.disks = disks;
    return s;
}

// JoinWorker waits for the worker to end before the record is read, so the record holds the final
// state; the read itself is expected to succeed.
_KS_PROGRESS_INFO WaitForEnd(CRestore& engine)
{
    engine.JoinWorker();
    _KS_PROGRESS_INFO record{};
    EXPECT_EQ(engine.GetRestoreProgress(&record), 0u);
    return record;
}

// An NTFS volume header with the expected magic and size: 8 sectors of 512 bytes per cluster, 4096
// sectors in all.
_KS_VOLUME ImageVolume()
{
    _KS_VOLUME v{};
    v.Magic = KS_VOLUME_MAGIC;
    v.Size = KS_VOLUME_SIZE;
    v.SectorsPerCluster = 8;
    v.BytesPerSector = 512;
    v.FileSystem = KS_FS_NTFS;
    v.TotalSectors = 4096;
    return v;
}

_KS_RESTORE_TARGET PartitionTarget()
{
    _KS_RESTORE_TARGET t{};
    t.FirstSector = 2048;
    t.SectorCount = 4096;
    t.HiddenSectors = 2048;
    return t;
}

// The 0xAA fill proves that GetRestoreProgress writes every byte of the record, and that before
// any run all of them are zero.
TEST(RestoreFactory, TakesKindThreeAndChecksItsOutPointer)
{
    void* object = nullptr;
    ASSERT_EQ(KSCreateObjectRt(12345, KS_RESTORE_KIND, &object), 0u);
    ASSERT_NE(object, nullptr);
    _KS_PROGRESS_INFO record;
    std::memset(&record, 0xAA, sizeof record);
    auto* engine = static_cast<IKSRestore*>(object);
    EXPECT_EQ(engine->GetRestoreProgress(&record), 0u);
    const _KS_PROGRESS_INFO zero{};
    EXPECT_EQ(std::memcmp(&record, &zero, sizeof record), 0) << "a record before any run holds zeros";
    EXPECT_EQ(KSResultKind(engine->GetRestoreProgress(nullptr)), KS_KIND_BAD_ARGUMENT);
    engine->Release();
    // Kind 2 is refused as the wrong object, and a null out pointer as a bad argument.
    EXPECT_EQ(KSResultKind(KSCreateObjectRt(0, 2, &object)), KS_KIND_WRONG_OBJECT);
    EXPECT_EQ(KSResultKind(KSCreateObjectRt(0, KS_RESTORE_KIND, nullptr)), KS_KIND_BAD_ARGUMENT);
}

TEST(RestoreEngine, AnEmptyQueueEndsFinishedWithNotFound)
{
    FakeDisks disks;
    Engine engine(new CRestore(Services(&disks)));
    // Execute starts a worker even with nothing queued; the run ends finished with a
    // restore-module result of kind 0x067.
    ASSERT_EQ(engine->Execute(), 0u);
    const _KS_PROGRESS_INFO record = WaitForEnd(*engine);
    EXPECT_EQ(record.State, RESTORE_STATE_FINISH);
    EXPECT_EQ(KSResultKind(record.Result), 0x067u);
    EXPECT_EQ(KSResultModule(record.Result), KS_MODULE_RESTORE);
}

TEST(RestoreEngine, AWorkerThatDoesNotStartLeavesTheEngineIdle)
{
    FakeDisks disks;
    RestoreServices services = Services(&disks);
    services.startThread = NoThread;
    Engine engine(new CRestore(services));
    // The failed start comes back as no memory and Running stays false, so the engine still
    // accepts new work.
    EXPECT_EQ(KSResultKind(engine->Execute()), KS_KIND_NO_MEMORY);
    EXPECT_FALSE(engine->Running());
    _KS_VOLUME volume = ImageVolume();
    _KS_RESTORE_TARGET target = PartitionTarget();
    EXPECT_EQ(engine->AddRestore(&volume, &target, 0), 0u) << "an idle engine takes new work";
}

TEST(RestoreEngine, AnImageObjectThatCannotBeMadeFailsTheOperation)
{
    FakeDisks disks;
    RestoreServices services = Services(&disks);
    services.createImage = NoImage;
    Engine engine(new CRestore(services));
    _KS_VOLUME volume = ImageVolume();
    _KS_RESTORE_TARGET target = PartitionTarget();
    // The item is queued without the image factory being called; the failure shows only when the
    // worker runs the item.
    ASSERT_EQ(engine->AddRestore(&volume, &target, 0), 0u);
    ASSERT_EQ(engine->Execute(), 0u);
    const _KS_PROGRESS_INFO record = WaitForEnd(*engine);
    EXPECT_EQ(record.State, RESTORE_STATE_FINISH);
    EXPECT_EQ(KSResultKind(record.Result), KS_KIND_NO_MEMORY);
    // The listing operations have no image object either, and say so.
    unsigned long count = 7;
    wchar_t path[] = L"C:\\none.rvd";
    // With a null buffer the call returns a bad-argument kind even though count and path are both
    // given.
    EXPECT_EQ(KSResultKind(engine->GetImageVersions(nullptr, 0, &count, path)), KS_KIND_BAD_ARGUMENT);
}

TEST(RestoreEngine, AddWhileRunningIsRefusedBeforeTheQueueOrTheRecordIsTouched)
{
    FakeDisks disks;
    RestoreServices services = Services(&disks);
    // HeldThread keeps the worker at the gate, so the engine is surely running while the second
    // Execute and the two adds are made; each returns kind 0x007.
    services.startThread = HeldThread;
    services.createImage = NoImage;
    Engine engine(new CRestore(services));
    _KS_VOLUME volume = ImageVolume();
    _KS_RESTORE_TARGET target = PartitionTarget();
    ASSERT_EQ(engine->AddRestore(&volume, &target, 0), 0u);
    ASSERT_EQ(engine->Execute(), 0u);
    EXPECT_EQ(KSResultKind(engine->Execute()), 0x007u);
    EXPECT_EQ(KSResultKind(engine->AddRestore(&volume, &target, 0)), 0x007u);
    _KS_RESTORE_TARGET track{};
    track.SectorCount = 63;
    _KS_RESTORE_TARGET trackTarget = track;
    EXPECT_EQ(KSResultKind(engine->AddDiskRestore(&track, &trackTarget, 0)), 0x007u);
    // On success AddDiskRestore cuts this count, as the next test shows, so an unchanged 63 proves
    // the refusal came first.
    EXPECT_EQ(uint64_t{trackTarget.SectorCount}, 63u) << "the caller's record is left as it was";
    EXPECT_EQ(engine->Queue().size(), 1u);
    // Opening the gate lets the worker run its single item; NoImage fails it, yet ItemCount still
    // counts it.
    g_gate.Open();
    const _KS_PROGRESS_INFO record = WaitForEnd(*engine);
    EXPECT_EQ(record.ItemCount, 1u);
    EXPECT_FALSE(engine->Running());
}

TEST(RestoreEngine, ABootTrackItemStopsShortOfAQueuedPartition)
{
    FakeDisks disks;
    Engine engine(new CRestore(Services(&disks)));
    _KS_VOLUME volume = ImageVolume();
    _KS_RESTORE_TARGET partition = PartitionTarget();
    // Moving the partition to sector 32 puts it inside the 63-sector track starting at sector 0.
    partition.FirstSector = 32;
    ASSERT_EQ(engine->AddRestore(&volume, &partition, 0), 0u);
    _KS_RESTORE_TARGET source{}, target{};
    source.SectorCount = 63;
    target.SectorCount = 63;
    ASSERT_EQ(engine->AddDiskRestore(&source, &target, 0), 0u);
    // The track item's target shrinks from 63 sectors to 32, ending where the queued partition
    // begins, and the engine marks the run with its clone flag.
    EXPECT_EQ(uint64_t{target.SectorCount}, 32u);
    EXPECT_TRUE(engine->CloneFlag());
}

TEST(RestoreEngine, PasswordsBelongToTheirEngineAndALongOneIsRefused)
{
    FakeDisks disks;
    Engine first(new CRestore(Services(&disks)));
    wchar_t password[] = L"secret";
    // The length is in bytes: six characters times sizeof(wchar_t).
    first->SetPassword(password, 6 * sizeof(wchar_t));
    ASSERT_NE(first->Password(), nullptr);
    // A second engine is made and released at once; the first engine's password must outlive it.
    Engine(new CRestore(Services(&disks))).reset();
    ASSERT_NE(first->Password(), nullptr) << "another engine's end leaves this password";
    EXPECT_STREQ(first->Password(), L"secret");
    EXPECT_EQ(first->PasswordBytes(), 6 * sizeof(wchar_t));

    // kPasswordBytes / sizeof(wchar_t) characters fill exactly kPasswordBytes bytes, and a
    // password of that length is refused with kind 0x00E.
    std::wstring longer(CRestore::kPasswordBytes / sizeof(wchar_t), L'x');
    EXPECT_EQ(KSResultKind(first->SetPassword(&longer[0], static_cast<unsigned long>(longer.size() * sizeof(wchar_t)))),
              0x00Eu);
    EXPECT_STREQ(first->Password(), L"secret") << "a refused password leaves the one before";
    // A null password is refused even with a zero length.
    EXPECT_EQ(KSResultKind(first->SetPassword(nullptr, 0)), KS_KIND_BAD_ARGUMENT);
}

// The length in bytes bounds what is read: a caller's text without a terminator
// (here a heap buffer of exactly its characters) is never read past.
TEST(RestoreEngine, APasswordIsReadNoFurtherThanItsLength)
{
    FakeDisks disks;
    Engine engine(new CRestore(Services(&disks)));
    // Four characters on the heap with no terminator after them.
    std::unique_ptr<wchar_t[]> unterminated(new wchar_t[4]{L'k', L'e', L'y', L's'});
    engine->SetPassword(unterminated.get(), 4 * sizeof(wchar_t));
    ASSERT_NE(engine->Password(), nullptr);
    // The stored copy ends after the fourth character, so Password can be compared as a terminated
    // string.
    EXPECT_STREQ(engine->Password(), L"keys");
    EXPECT_EQ(engine->PasswordBytes(), 4 * sizeof(wchar_t));
}

TEST(RestoreEngine, ListingsRefuseANullCount)
{
    FakeDisks disks;
    Engine engine(new CRestore(Services(&disks)));
    wchar_t path[] = L"C:\\set.rvd";
    _KS_VERSION version{};
    wchar_t comment[16];
    // Each listing call refuses a null count pointer as a bad argument, whatever else it is given.
    EXPECT_EQ(KSResultKind(engine->GetImageVersions(nullptr, 0, nullptr, path)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(KSResultKind(engine->GetImgVolumes(nullptr, 0, nullptr, &version)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(KSResultKind(engine->GetVerComment(comment, 16, nullptr, &version)), KS_KIND_BAD_ARGUMENT);
}

// A disk that opens but refuses the writable test.
class OfflineDisk : public KSDevice {
public:
    // Reads report no bytes done; writes are counted and report their full size done.
    DWORD Read(uint64_t, void*, DWORD, DWORD& done) override { done = 0; return ERROR_SUCCESS; }
    DWORD Write(uint64_t, const void*, DWORD size, DWORD& done) override
    {
        ++writes;
        done = size;
        return ERROR_SUCCESS;
    }
    DWORD Control(DWORD, const void*, DWORD, void*, DWORD, DWORD&) override
    {
        // Every Control request fails with ERROR_WRITE_PROTECT while refuse is true; the flag is
        // read on each call, so changing it changes the next answer.
        return refuse.load() ? ERROR_WRITE_PROTECT : ERROR_SUCCESS;
    }
    uint64_t Size() const override { return 1 << 30; }
    int writes = 0;
    std::atomic<bool> refuse{true};
};

// A write-protected disk is known when its item is queued and refused there; one that
// stops taking writes after its item was queued stops the run before it writes.
TEST(RestoreEngine, ADiskRefusingTheWritableTestIsRefusedWhenQueuedAndStopsARunBeforeAnyWrite)
{
    auto disk = std::make_shared<OfflineDisk>();
    // Opening PhysicalDrive0 yields the shared OfflineDisk, which the lambda keeps alive until the
    // device is unregistered.
    KSPlatformRegisterDevice("PhysicalDrive0", [disk](DWORD, DWORD&) { return disk; });
    CDiskMapRestoreDisks disks;
    Engine engine(new CRestore(Services(&disks)));
    _KS_VOLUME volume = ImageVolume();
    _KS_RESTORE_TARGET target = PartitionTarget();
    const unsigned long refused = engine->AddRestore(&volume, &target, 0);
    // With refuse set, the item is refused with restore-module kind 0x257 and never reaches the
    // queue.
    EXPECT_EQ(KSResultKind(refused), 0x257u);
    EXPECT_EQ(KSResultModule(refused), static_cast<unsigned long>(KS_MODULE_RESTORE));
    EXPECT_TRUE(engine->Queue().empty());
    disk->refuse = false;
    ASSERT_EQ(engine->AddRestore(&volume, &target, 0), 0u);
    // Refuse is lifted only while the item is queued, then set again so the run meets a disk that
    // refuses.
    disk->refuse = true;
    CLogWriter::StartCapture();
    ASSERT_EQ(engine->Execute(), 0u);
    const _KS_PROGRESS_INFO record = WaitForEnd(*engine);
    CLogWriter::StopCapture();
    // Unregistering leaves later tests without this device.
    KSPlatformUnregisterDevice("PhysicalDrive0");
    EXPECT_EQ(KSResultKind(record.Result), 0x257u);
    // No write reached the disk, so the run stopped before its first write.
    EXPECT_EQ(disk->writes, 0);
    bool logged = false;
    for (const std::string& line : CLogWriter::Captured())
        logged = logged || line == "The disk 0 is offline.";
    EXPECT_TRUE(logged);
}
}
