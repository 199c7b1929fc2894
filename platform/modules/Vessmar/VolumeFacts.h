// What a partition's boot sector and the system's own file-system readers say about
// its volume; the file-system probe of each system builds on these.
#pragma once

#include <cstdint>
#include <string>

#include "FileSystemInfo.h"

// The cluster size, reserved sectors and serial number of a FAT or NTFS volume of the
// kind info already holds, from its boot sector.
void FillFromBootSector(const unsigned char boot[512], FileSystemInfo& info);

#if defined(RVD_HAVE_FENLOW) || defined(RVD_HAVE_FERROW)
struct ReaderFacts {
    bool read = false;        // the reader took the volume
    unsigned fileSystem = 0;  // KS_FS_*
    std::u16string label;
    uint64_t usedSectors = 0; // 0 when the reader cannot tell
};

// Runs a reader (KSCreateObjectFsFat or KSCreateObjectFsNt) over the partition start..
// start+count-1 of the disk at path. Used sectors are the sectors before the cluster
// area (a FAT volume's boot area, tables and fixed root) and every cluster that its
// bitmap marks in use; sectors past the last whole cluster hold nothing.
ReaderFacts ReadWithReader(unsigned long (*factory)(unsigned long, unsigned long, void**), const std::string& path,
                           uint64_t start, uint64_t count);
#endif
