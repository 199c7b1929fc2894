// What the tests over a set's files ask each road, as users' runs ask it: the backup
// tool's answer (an append or a new backup, in a process of its own), the restore
// engine's listing, and the bytes of every file before and after.
#pragma once

#include <map>
#include <string>

#include "KilledBackup.h"

// The backup tool's whole output of a run (its end or its refusal, and its last text),
// with environment's assignments (such as a preloaded library) before the tool.
std::string BackupToolOutput(const BackupToolRun& run, const std::string& environment = "");
// The run's result code as the tool printed it in out at its end ("result 0x..."),
// or its refusal before the run ("backup refused: 0x..."); ~0 when it printed neither.
unsigned long BackupToolResultIn(const std::string& out);

std::string FileSha256(const std::string& path);
// The sha256 of every file in folder, by name.
std::map<std::string, std::string> FolderSha256(const std::string& folder);

// The versions the restore engine lists through path, asked as its callers ask (the
// count, then the list); 0 with the listing's failure, which result gets.
unsigned long VersionsListedThrough(const std::string& path, unsigned long* result);

// Restores the newest version the engine lists through path onto the FAT16 partition
// of a fresh target disk (in a folder beside the set's) and judges it against the
// volume as it was when backed up: fsck.fat and mtools, and sector for sector.
void ExpectNewestRestoredAs(const std::string& path, const std::string& volumeThen);
