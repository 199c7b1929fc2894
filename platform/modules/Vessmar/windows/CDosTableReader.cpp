// On Windows the table is read from the disk's sectors.
#include "CDosTableReader.h"

#include "CSectorTableReader.h"

DosTable CDosTableReader::Read(const std::string& path, uint32_t sectorsPerTrack)
{
    return CSectorTableReader::Read(path, sectorsPerTrack);
}
