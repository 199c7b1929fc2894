// What the restore tests over the fixture disk share: the target disk, a restore run
// the way the command channel drives one, and the checks of a restored volume.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "IKSRestore.h"

constexpr unsigned kTargetDisk = 1;

struct RestoreEngineDeleter {
    void operator()(IKSRestore* r) const { r->Release(); }
};
using RestoreEngine = std::unique_ptr<IKSRestore, RestoreEngineDeleter>;

// A fresh sparse disk of the fixture's size and partition table, named as disk 1.
std::string MakeTargetDisk(const std::string& folder);
_KS_RESTORE_TARGET TargetOf(const FixturePartition& p);

struct RestoreOutcome {
    _KS_PROGRESS_INFO last{};
    std::vector<_KS_VOLUME> volumes;
};

// Lists the set, queues each wanted volume onto its partition, runs and polls. An item
// the engine refuses to queue ends it there: its code is the result, the state stays 0.
RestoreOutcome RunRestore(IKSRestore* engine, const std::wstring& setPath, const std::vector<FixturePartition>& parts,
                          const std::wstring& password = L"", bool cancel = false, size_t versionIndex = SIZE_MAX);

// Backs up one partition of the fixture disk (disk 0) into a new set in folder: the
// path of the set's first file.
std::wstring BackUpPartitionSet(const std::string& folder, uint32_t partitionIndex);

// Takes the set's first version for the engine's run and gives back its first volume.
_KS_VOLUME FirstVolumeOf(IKSRestore* engine, const std::wstring& setPath);

// Starts the queued restores and polls until the run ends (finished or cancelled);
// a refused start comes back as the record's result, without polling.
_KS_PROGRESS_INFO ExecuteAndWait(IKSRestore* engine);

// sectors sectors of disk from first, as a sparse file of their own (out), read a
// megabyte at a time: fast enough for a volume of gigabytes.
std::string CutSectorsOf(const std::string& disk, uint64_t first, uint64_t sectors, const std::string& out);

std::string Md5Of(const std::string& command);
void ExpectSameNtfs(const std::string& restored, const std::string& original);
void ExpectSameFat(const std::string& restored, const std::string& original, const std::string& folder);
