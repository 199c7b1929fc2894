#include "CTableSectors.h"

#include <fcntl.h>
#include <unistd.h>

#include "CExtendedChain.h"

namespace {

bool ReadSector(int fd, uint64_t place, std::array<unsigned char, 512>& bytes)
{
    return pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(place * 512)) ==
           static_cast<ssize_t>(bytes.size());
}

} // namespace

CTableSectors CTableSectors::Read(const std::string& path, const DosExtended& extended)
{
    CTableSectors read;
    read.extended_ = extended;
    std::vector<uint64_t> places{0};
    if (extended.present)
        for (const CExtendedChain::Link& link : CExtendedChain::Read(path, extended.start, extended.count))
            places.push_back(link.recordSector);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return read;
    for (const uint64_t place : places) {
        Sector sector{place, {}};
        if (!ReadSector(fd, place, sector.bytes))
            break;
        read.sectors_.push_back(sector);
    }
    close(fd);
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
