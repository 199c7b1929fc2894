// The text of a disk map row's header: the disk's name and its size as every page
// names a disk and prints a size ("Disk 1  1.66 GB"). number is the number shown (the
// disk's index plus 1).
#pragma once

#include <string>

std::string DiskHeaderText(unsigned long long number, unsigned long long totalSectors);
