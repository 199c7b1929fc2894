// The backup tool run in a child process, as a user's backup runs: to its end, or
// killed with SIGKILL at a chosen byte of a file it writes, as a crash, a power cut
// or a killed process leaves the set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BackupToolRun {
    std::string tool;     // the backup tool's program
    std::string disks;    // the disk images it reads (its RVD_DISK_IMAGES)
    std::vector<std::string> args;
};

// The tool's exit status, or -1 when it did not end by itself.
int RunBackupToolToItsEnd(const BackupToolRun& run);

// Runs the tool with the stopping library preloaded (tests/fixtures/backup/
// StopAtBytes.cpp): once the file named stopFile would grow past stopAt bytes it stops
// there, and is killed with SIGKILL. True when it was killed so; false when it ended
// before reaching that byte or could not be started.
bool KillBackupToolAt(const BackupToolRun& run, const std::string& preload, const std::string& stopFile,
                      uint64_t stopAt);

// The same run left stopped at the byte, alive, as a backup is in the middle of its
// file: the child's id, or -1 when it ended before that byte or did not start.
int StopBackupToolAt(const BackupToolRun& run, const std::string& preload, const std::string& stopFile,
                     uint64_t stopAt);
// Lets a run stopped so go on to its end: its exit status, or -1.
int ContinueBackupTool(int pid);
