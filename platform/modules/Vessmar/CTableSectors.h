// The sectors a disk's DOS partition table lies in (the master boot record and each
// extended boot record of the chain) with the bytes they held when read. A table is
// written over only while its sectors still hold those bytes: a table that another
// program changed since is never replaced by one built from what it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "DosTable.h"

class CTableSectors {
public:
    // Sector 0 and the chain of extended boot records that extended starts, as they
    // are on the disk now. A disk that does not read holds no sectors.
    static CTableSectors Read(const std::string& path, const DosExtended& extended);

    // Whether the disk's table sectors are where they were and hold the same bytes.
    bool Unchanged(const std::string& path) const;

private:
    struct Sector {
        uint64_t place;
        std::array<unsigned char, 512> bytes;
    };
    bool SameAs(const CTableSectors& other) const;

    DosExtended extended_;
    std::vector<Sector> sectors_;
};
