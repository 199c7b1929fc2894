// On Windows the table is written as the disk's sectors.
#include "CDosTableWriter.h"

#include "CSectorTableWriter.h"

bool CDosTableWriter::Write(const std::string& path, const DosTable& table, uint32_t heads, uint32_t sectorsPerTrack,
                            std::string& reason)
{
    return CSectorTableWriter::Write(path, table, heads, sectorsPerTrack, reason);
}
