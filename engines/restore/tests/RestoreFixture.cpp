/*
 * Shared helpers let the restore tests drive the engine as a caller would and judge its results
 * with outside tools. MakeTargetDisk builds a blank target with the fixture's partition table and
 * publishes both images through the environment variable the disk map reads, so it must run before
 * anything enumerates disks. TargetOf then aims items at disk 1. RunRestore and FirstVolumeOf list
 * a set's versions, select one with SetImgInfo and then list its volumes, in that order; the
 * queued items are started by Execute and polled until the run ends. CutSectorsOf cuts a partition
 * out of a disk image so that ExpectSameNtfs and ExpectSameFat can compare it with the original.
 */
#include "RestoreFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CommandOutput.h"
#include "FatFsInfoCheck.h"
#include "KSResult.h"

// A fresh sparse disk of the fixture's size and partition table, named as disk 1.
std::string MakeTargetDisk(const std::string& folder)
{
    const std::string source = BackupDisk::Get().Path();
    const std::string target = folder + "/target.img";
    // A fresh file each time: truncating an old one would keep what an earlier
    // restore wrote, and a restore that skips clusters would still compare equal.
    EXPECT_EQ(0, std::system(("rm -f '" + target + "' && truncate -s 76M '" + target + "' && sfdisk -d '" + source + "' | sfdisk --quiet '" +
                              target + "' >/dev/null 2>&1").c_str()));
    // The target is second in the colon-separated list, matching kTargetDisk's number of 1;
    // setenv's last argument replaces any list an earlier test set.
    setenv(CDiskMap::kImagesVariable, (source + ":" + target).c_str(), 1);
    return target;
}

_KS_RESTORE_TARGET TargetOf(const FixturePartition& p)
{
    // Zero-initialised, so every field not set here stays 0. Hidden sectors equal the start, which
    // is what a primary partition's boot sector holds.
    _KS_RESTORE_TARGET t{};
    t.DiskNumber = kTargetDisk;
    t.FirstSector = p.start;
    t.SectorCount = p.sectors;
    t.HiddenSectors = p.start;
    return t;
}

// Lists the set, queues each wanted volume onto its partition, runs and polls.
RestoreOutcome RunRestore(IKSRestore* engine, const std::wstring& setPath, const std::vector<FixturePartition>& parts,
                          const std::wstring& password, bool cancel, size_t versionIndex)
{
    RestoreOutcome outcome;
    std::wstring path = setPath;
    if (!password.empty()) {
        EXPECT_EQ(1u, engine->IsPwdProtect(&path[0]));
        // The size is in bytes and has no terminator: with a 4-byte wchar_t, a 6-character
        // password passes 24.
        engine->SetPassword(const_cast<wchar_t*>(password.c_str()),
                            static_cast<unsigned long>(password.size() * sizeof(wchar_t)));
    }
    unsigned long count = 0;
    // The first call, with no buffer, only reports the count; the second fills a vector of that
    // size. &path[0] hands the engine a writable copy of the path.
    EXPECT_EQ(0u, engine->GetImageVersions(nullptr, 0, &count, &path[0]));
    std::vector<_KS_VERSION> versions(count);
    EXPECT_EQ(0u, engine->GetImageVersions(versions.data(), count, &count, &path[0]));
    // SIZE_MAX picks the newest version, which is the last one listed. An index past the end fails
    // the test and returns an outcome whose record is still all zero.
    if (versions.empty() || (versionIndex != SIZE_MAX && versionIndex >= versions.size())) {
        ADD_FAILURE() << "the set lists " << versions.size() << " versions";
        return outcome;
    }
    _KS_VERSION version = versions[versionIndex == SIZE_MAX ? versions.size() - 1 : versionIndex];
    EXPECT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    EXPECT_EQ(0u, engine->GetImgVolumes(nullptr, 0, &count, &version));
    outcome.volumes.resize(count);
    EXPECT_EQ(0u, engine->GetImgVolumes(outcome.volumes.data(), count, &count, &version));
    // A partition is matched by its start sector alone. Items are queued in the order of parts,
    // not in the order of the set's volumes.
    for (const FixturePartition& p : parts) {
        for (_KS_VOLUME& v : outcome.volumes) {
            if (v.PartitionStart != p.start)
                continue;
            _KS_RESTORE_TARGET target = TargetOf(p);
            // A refused item comes back as the result of a run that never starts.
            const unsigned long queued = engine->AddRestore(&v, &target, 0);
            if (queued != 0) {
                outcome.last.Result = queued;
                return outcome;
            }
        }
    }
    EXPECT_EQ(0u, engine->Execute());
    // UserCancel is called again on every poll that still sees the run going, until the state
    // turns to cancelled; polls are 5 ms apart.
    for (;;) {
        EXPECT_EQ(0u, engine->GetRestoreProgress(&outcome.last));
        if (outcome.last.State == RESTORE_STATE_FINISH || outcome.last.State == RESTORE_STATE_USER_CANCEL)
            break;
        if (cancel && outcome.last.State == RESTORE_STATE_RUNNING)
            engine->UserCancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return outcome;
}

std::string CutSectorsOf(const std::string& disk, uint64_t first, uint64_t sectors, const std::string& out)
{
    // iflag=skip_bytes,count_bytes makes skip and count byte counts, so a 1 MiB block size still
    // cuts on sector bounds: first 2048 skips 1048576 bytes. conv=sparse leaves all-zero blocks as
    // holes.
    EXPECT_EQ(0, std::system(("rm -f '" + out + "' && dd if='" + disk + "' of='" + out +
                              "' bs=1M iflag=skip_bytes,count_bytes skip=" + std::to_string(first * 512) +
                              " count=" + std::to_string(sectors * 512) + " conv=sparse status=none")
                                 .c_str()));
    return out;
}

// The hash covers the command's whole standard output. A command that prints nothing still yields
// a hash, so two commands that both print nothing compare equal.
std::string Md5Of(const std::string& command) { return CommandOutput(command + " | md5sum"); }

// Every file of the restored NTFS volume but the page and hibernation files.
void ExpectSameNtfs(const std::string& restored, const std::string& original)
{
    // -n only checks and writes nothing. The original's listing must not be empty, or two
    // unreadable volumes would list alike and pass.
    EXPECT_EQ(0, std::system(("ntfsfix -n '" + restored + "' >/dev/null 2>&1").c_str()));
    const std::string list = CommandOutput("ntfsls -R '" + original + "' 2>/dev/null");
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list, CommandOutput("ntfsls -R '" + restored + "' 2>/dev/null"));
    // Only these three files are compared by content; the rest are compared only by name, through
    // the listings.
    for (const char* name : {"/file1.bin", "/file2.bin", "/file3.bin"}) {
        const std::string a = Md5Of("ntfscat '" + restored + "' " + name + " 2>/dev/null");
        EXPECT_EQ(a, Md5Of("ntfscat '" + original + "' " + name + " 2>/dev/null")) << name;
    }
    // The last sector of the partition holds the boot sector's copy.
    EXPECT_EQ(CommandOutput("head -c 512 '" + restored + "' | md5sum"),
              CommandOutput("tail -c 512 '" + restored + "' | md5sum"));
}

void ExpectSameFat(const std::string& restored, const std::string& original, const std::string& folder)
{
    EXPECT_EQ(0, std::system(("fsck.fat -n '" + restored + "' >/dev/null 2>&1").c_str()));
    const std::string a = folder + "/files-a", b = folder + "/files-b";
    // %1 stands for the destination folder and appears several times, so every occurrence is
    // replaced; %2, the image, appears once. MTOOLS_SKIP_CHECK turns off mtools' sanity checks of
    // the image.
    const std::string copy = "rm -rf '%1' && mkdir -p '%1' && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i '%2' '::*' '%1' 2>/dev/null";
    auto run = [&](const std::string& to, const std::string& image) {
        std::string c = copy;
        for (size_t at; (at = c.find("%1")) != std::string::npos;)
            c.replace(at, 2, to);
        c.replace(c.find("%2"), 2, image);
        return std::system(c.c_str());
    };
    EXPECT_EQ(0, run(a, restored));
    EXPECT_EQ(0, run(b, original));
    EXPECT_EQ(0, std::system(("diff -r '" + a + "' '" + b + "' >/dev/null").c_str()));
    // BIG.BIN must exist and be non-empty, so two empty copies cannot pass the diff on their own.
    EXPECT_EQ(0, std::system(("test -s '" + a + "/BIG.BIN'").c_str()));
    // The only passing answer from FatFsInfoFaults is an empty string.
    EXPECT_EQ("", FatFsInfoFaults(restored, original));
}

std::wstring BackUpPartitionSet(const std::string& folder, uint32_t partitionIndex)
{
    EXPECT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.partitions = {partitionIndex};
    EXPECT_EQ(0u, RunBackup(request).last.Result);
    // The set's file name is not known in advance, so the first file in the folder is taken. An
    // empty folder yields the folder path with a trailing slash.
    const std::vector<std::string> files = FilesIn(folder);
    return Wide(folder + "/" + (files.empty() ? std::string() : files.front()));
}

_KS_VOLUME FirstVolumeOf(IKSRestore* engine, const std::wstring& setPath)
{
    std::wstring path = setPath;
    _KS_VERSION version{};
    unsigned long count = 0;
    // Buffers of one take only the first version and the first volume, whatever count reports.
    EXPECT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    EXPECT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    _KS_VOLUME volume{};
    EXPECT_EQ(0u, engine->GetImgVolumes(&volume, 1, &count, &version));
    return volume;
}

_KS_PROGRESS_INFO ExecuteAndWait(IKSRestore* engine)
{
    _KS_PROGRESS_INFO record{};
    const unsigned long started = engine->Execute();
    EXPECT_EQ(started, 0u) << std::hex << started;
    if (started != 0) {
        record.Result = started;
        return record;
    }
    // The first read comes after a 2 ms wait, and the loop ends only on a finished or cancelled
    // state.
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine->GetRestoreProgress(&record);
    } while (record.State != RESTORE_STATE_FINISH && record.State != RESTORE_STATE_USER_CANCEL);
    return record;
}
