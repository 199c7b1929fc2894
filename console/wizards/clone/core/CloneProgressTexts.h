// The texts the clone progress page writes into its log and labels.
#pragma once

#include <cstdint>
#include <string>

// A count of sectors as every page prints a size ("46.07 MB").
std::string GetSizeString(uint64_t sectors);
// The file-system name of a copy item's volume type.
const char* CloneFileSystemName(uint16_t volumeType);
// The log's block for one partition item; number counts from 1.
std::string ClonePartitionLogText(int index, uint16_t volumeType, uint64_t sectors);
std::string CloneSummaryFrom(int sourceDisk);
std::string CloneSummaryTo(int targetDisk);
std::string CloneTotalLabel(uint32_t percent);
std::string CloneCurrentLabel(uint32_t percent);

constexpr const char* kCloneTotalFirstText = "Total progress:";
constexpr const char* kCloneCurrentFirstText = "Current operation progress:";
constexpr const char* kCloneInitializeText = "Initialize!";
constexpr const char* kCloneStartText = "Cloning disk";
#define RVD_CLONE_BOOT_ADVICE "Please remove the source disk after shutdown to boot from the destination disk."
constexpr const char* kCloneBootAdviceText = RVD_CLONE_BOOT_ADVICE;
constexpr const char* kCloneSuccessText = "The operation is successfully completed!\n" RVD_CLONE_BOOT_ADVICE;
#undef RVD_CLONE_BOOT_ADVICE
constexpr const char* kCloneCancelTitle = "Cancel operation";
constexpr const char* kCloneCancelText = "Are you sure you want to cancel this operation?";
// The box after the run stopped as the user asked.
constexpr const char* kCloneCancelledTitle = "Cancelled";
// The current-operation label while the destination is prepared (its table written).
constexpr const char* kClonePreparingText = "Preparing the destination disk...";
// A run the engine cancelled without the page asking it to.
constexpr const char* kCloneEngineCancelledText = "The operation was cancelled before it finished.";
constexpr const char* kCloneNoManagerText =
    "The device manager module could not be opened. The destination disk was not changed.";
constexpr const char* kClonePartitionFailedText =
    "Partition %d could not be created on the destination disk. The destination disk was not changed.";
