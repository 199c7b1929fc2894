/*
 * Names disk number - 1 and adds its size at 512 bytes a sector.
 */
#include "DiskHeaderText.h"

#include "RecoveryEnv.h"

std::string DiskHeaderText(unsigned long long number, unsigned long long totalSectors)
{
    return DiskName(number - 1) + "  " + GetFileSizeString(static_cast<long long>(totalSectors * 512));
}
