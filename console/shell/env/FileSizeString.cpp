/*
 * Formats byte counts in binary units with two decimals, and names disks counting from 1. Both are
 * stateless string builders.
 */
#include "RecoveryEnv.h"

#include <cstdio>
#include <string>

std::string GetFileSizeString(long long bytes)
{
    constexpr long long kGiB = 1LL << 30;
    constexpr long long kMiB = 1LL << 20;
    // 64 bytes holds even the longest long long count in KB at two decimals.
    char text[64];
    if (bytes >= kGiB)
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / kGiB);
    else if (bytes >= kMiB)
        std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(bytes) / kMiB);
    else
        std::snprintf(text, sizeof text, "%.2f KB", static_cast<double>(bytes) / 1024);
    return text;
}

std::string DiskName(unsigned long long index)
{
    return "Disk " + std::to_string(index + 1);
}
