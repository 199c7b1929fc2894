#include "CTableSectors.h"

#include "CExtendedChain.h"
#include "VessmarSystem.h"

CTableSectors CTableSectors::Read(const std::string& path, const DosExtended& extended)
{
    CTableSectors read;
    read.extended_ = extended;
    std::vector<uint64_t> places{0};
    if (extended.present)
        for (const CExtendedChain::Link& link : CExtendedChain::Read(path, extended.start, extended.count))
            places.push_back(link.recordSector);
    CDiskFile disk(path, false);
    for (const uint64_t place : places) {
        Sector sector{place, {}};
        if (!disk.Read(place, 1, sector.bytes.data()))
            break;
        read.sectors_.push_back(sector);
    }
    return read;
}

bool CTableSectors::SameAs(const CTableSectors& other) const
{
    if (sectors_.size() != other.sectors_.size())
        return false;
    for (size_t i = 0; i < sectors_.size(); ++i)
        if (sectors_[i].place != other.sectors_[i].place || sectors_[i].bytes != other.sectors_[i].bytes)
            return false;
    return true;
}

bool CTableSectors::Unchanged(const std::string& path) const
{
    // The chain is followed from where it began when read: a master boot record that
    // now names another extended partition differs in sector 0 already.
    return SameAs(Read(path, extended_));
}
