/*
 * Drives the restore engine and the checker over a set the way the command executor does, and
 * keeps a reusable target disk for restores. RestoreFat32 and CheckNewest each list the set's
 * versions in two calls (the count, then the records), take the last listed version, queue its
 * volumes and run. Both stop at the first nonzero result, which lands in SetReadOutcome.result,
 * and set ran only once the run itself starts. Both install callbacks that refuse every request
 * and count it in requests. TargetDisk saves the data stretches of a freshly made sparse disk
 * file, so Reset can put the file back before each restore and Fat32Bytes can read the restored
 * partition.
 */
#include "SetReadOutcome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "IKSCheck.h"
#include "KSResult.h"
#include "RestoreFixture.h"

namespace {

// Restore callback: the done message gets 0 and is not counted. Every other message is counted in
// the int that context points to and answered with the same console result, so no request for a
// file or disc is met.
unsigned long RefuseAndCount(void* context, unsigned long message, void*)
{
    if (message == KS_RESTORE_MSG_DONE)
        return 0;
    ++*static_cast<int*>(context);
    return KS_RESULT(KS_MODULE_CONSOLE, 0x607);
}

// Checker prompt callback: unlike RefuseAndCount it makes no exception for any message, so every
// call is counted and refused.
unsigned long RefusePrompt(void* context, unsigned long, void*)
{
    ++*static_cast<int*>(context);
    return KS_RESULT(KS_MODULE_CONSOLE, 0x607);
}

} // namespace

bool IsDamage(unsigned long result)
{
    // Only the kind that KSResultKind takes from result is compared, against four fixed values;
    // any other kind gives false.
    const unsigned long kind = KSResultKind(result);
    return kind == 0x00C || kind == 0x064 || kind == 0x00E || kind == 0x003;
}

SetReadOutcome RestoreFat32(const std::string& setFile, const std::wstring& password)
{
    SetReadOutcome out;
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    // Set before anything reads the set, so requests made while listing are already refused and
    // counted in out.requests.
    engine->SetCallBack(RefuseAndCount, &out.requests);
    std::wstring path = Wide(setFile);
    // SetPassword is called only when a password was passed and the engine reports the set as
    // protected; an empty password never reaches it.
    if (!password.empty() && engine->IsPwdProtect(&path[0]) == 1)
        engine->SetPassword(const_cast<wchar_t*>(password.c_str()),
                            static_cast<unsigned long>(password.size() * sizeof(wchar_t)));
    unsigned long count = 0;
    // The first call asks only for the count; a zero count returns with result still 0 and ran
    // false.
    if ((out.result = engine->GetImageVersions(nullptr, 0, &count, &path[0])) != 0 || count == 0)
        return out;
    std::vector<_KS_VERSION> versions(count);
    if ((out.result = engine->GetImageVersions(versions.data(), count, &count, &path[0])) != 0)
        return out;
    // The last record of the listing is the version restored.
    _KS_VERSION version = versions.back();
    if ((out.result = engine->SetImgInfo(&version, &path[0])) != 0 ||
        (out.result = engine->GetImgVolumes(nullptr, 0, &count, &version)) != 0)
        return out;
    // Sized at least 1 so data() is valid even when no volume is counted; that case ends at the
    // count check below.
    std::vector<_KS_VOLUME> volumes(count == 0 ? 1 : count);
    if ((out.result = engine->GetImgVolumes(volumes.data(), count, &count, &version)) != 0)
        return out;
    const FixturePartition& fat32 = BackupDisk::Get().fat32;
    _KS_RESTORE_TARGET target = TargetOf(fat32);
    // The record as the set lists it, whatever it says: the run must judge it.
    if (count == 0) {
        // No volume to queue: ~0 marks the refusal, and ran stays false.
        out.result = ~0ul;
        return out;
    }
    // Only the first listed volume is queued, onto the fixture's FAT32 partition.
    if ((out.result = engine->AddRestore(&volumes[0], &target, 0)) != 0)
        return out;
    // Set before waiting, so a run that starts and then fails still reports ran true, with its own
    // result and text.
    out.ran = true;
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    out.result = record.Result;
    out.text = record.Text;
    return out;
}

SetReadOutcome CheckNewest(const std::string& setFile, const std::wstring& password)
{
    SetReadOutcome out;
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectCheck(0, 7, &object));
    IKSCheck* check = static_cast<IKSCheck*>(object);
    std::wstring path = Wide(setFile);
    std::wstring typed = password;
    // SetPassword counts as success here only when it returns 1, unlike the zero-on-success calls
    // after it; any other answer stops the chain with ~0.
    if (check->IsPwdProtect(&path[0]) == 1 &&
        check->SetPassword(&typed[0], static_cast<int>(typed.size() * sizeof(wchar_t))) != 1)
        out.result = ~0ul;
    int count = 0;
    // Each later step runs only while out.result is still 0, so the first failure is the one kept.
    if (out.result == 0)
        out.result = check->GetImageVersions(nullptr, 0, &count, &path[0]);
    // At least one record, so list.back() below is valid even when count is 0 or the listing
    // failed.
    std::vector<_KS_VERSION> list(count > 0 ? static_cast<size_t>(count) : 1);
    if (out.result == 0)
        out.result = check->GetImageVersions(list.data(), static_cast<unsigned long>(list.size()), &count, &path[0]);
    _KS_VERSION version = list.back();
    int volumes = 0;
    if (out.result == 0)
        out.result = check->GetImgVolumes(nullptr, 0, &volumes, &version);
    std::vector<_KS_VOLUME> records(volumes > 0 ? static_cast<size_t>(volumes) : 1);
    if (out.result == 0)
        out.result = check->GetImgVolumes(records.data(), static_cast<unsigned long>(records.size()), &volumes, &version);
    // Here the version is set after its volumes are listed, the reverse of RestoreFat32's order.
    if (out.result == 0)
        out.result = check->SetImgInfo(&version, &path[0]);
    // Every listed volume is queued, so the whole version is checked.
    for (int i = 0; out.result == 0 && i < volumes; ++i)
        out.result = check->AddCheck(&records[static_cast<size_t>(i)]);
    if (out.result == 0)
        out.result = check->SetPromptCall(RefusePrompt, &out.requests);
    if (out.result == 0)
        out.result = check->Execute();
    if (out.result == 0) {
        out.ran = true;
        _KS_PROGRESS_INFO record;
        // Polls every 2 ms until the checker reports finished or user-cancelled, with no time
        // limit.
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            check->GetCheckProgress(&record);
        } while (record.State != KS_CHECK_STATE_FINISH && record.State != KS_CHECK_STATE_USER_CANCEL);
        out.result = record.Result;
        out.text = record.Text;
    }
    // Every path reaches this release, since no wrapper holds the checker.
    check->Release();
    return out;
}

TargetDisk::TargetDisk(const std::string& folder) : path_(MakeTargetDisk(folder))
{
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // size_ is the file's full length, holes included.
    size_ = static_cast<uint64_t>(lseek(fd, 0, SEEK_END));
    // Only the stretches that hold data: the partition tables.
    for (off_t at = lseek(fd, 0, SEEK_DATA); at >= 0 && static_cast<uint64_t>(at) < size_;) {
        // SEEK_HOLE gives the end of the current data stretch; if it fails, the stretch is taken
        // to run to the end of the file.
        off_t hole = lseek(fd, at, SEEK_HOLE);
        if (hole < 0)
            hole = static_cast<off_t>(size_);
        std::vector<unsigned char> bytes(static_cast<size_t>(hole - at));
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()), pread(fd, bytes.data(), bytes.size(), at));
        fresh_.emplace_back(static_cast<uint64_t>(at), std::move(bytes));
        // Moves to the next data stretch; lseek returns -1 when none is left, which ends the loop.
        at = lseek(fd, hole, SEEK_DATA);
    }
    close(fd);
}

void TargetDisk::Reset() const
{
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Truncating to zero and then back to size_ drops every written block and leaves an all-hole
    // file of the old length, onto which the saved stretches are written back.
    EXPECT_EQ(0, ftruncate(fd, 0));
    EXPECT_EQ(0, ftruncate(fd, static_cast<off_t>(size_)));
    for (const auto& piece : fresh_)
        EXPECT_EQ(static_cast<ssize_t>(piece.second.size()),
                  pwrite(fd, piece.second.data(), piece.second.size(), static_cast<off_t>(piece.first)));
    close(fd);
}

std::vector<unsigned char> TargetDisk::Fat32Bytes() const
{
    const FixturePartition& fat32 = BackupDisk::Get().fat32;
    // Sector count times 512 bytes, read from start sector times 512: 2048 sectors starting at
    // sector 63 read 1 MiB from byte 32256.
    std::vector<unsigned char> bytes(static_cast<size_t>(fat32.sectors * 512));
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(static_cast<ssize_t>(bytes.size()), pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(fat32.start * 512)));
    close(fd);
    return bytes;
}
