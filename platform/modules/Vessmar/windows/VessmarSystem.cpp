// The device manager's system calls on Windows, all of them calls Windows 2000 has.
// The disks are "\\.\PhysicalDriveN" as far as they open; a disk's length comes from
// IOCTL_DISK_GET_LENGTH_INFO, else from its geometry, else (a device that answers
// neither, such as a disk-image file standing for a disk) from its file size. Sectors
// move through ReadFile/WriteFile. Volumes, letters and mount points come from the
// mount manager's names through the volume utilities the restore fix-ups use.
#include "VessmarSystem.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <vector>

#include "KSResult.h"
#include "VolumeUtils.h"

namespace {

// Disk numbers tried; Windows numbers its disks from 0 without gaps at start-up, and
// a disk that went since keeps its number free.
constexpr unsigned kMaxDisks = 64;
// The volume of the partition is not there (no volume, or the system cannot say).
constexpr unsigned long kNoVolume = 0x209;

HANDLE OpenDisk(const std::string& path, bool writable)
{
    return CreateFileA(path.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// What the disk calls itself: its vendor and product as the storage stack gives them.
std::string ModelOf(HANDLE disk)
{
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<unsigned char> buffer(1024, 0);
    DWORD returned = 0;
    if (!DeviceIoControl(disk, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &returned, nullptr) ||
        returned < sizeof(STORAGE_DEVICE_DESCRIPTOR))
        return std::string();
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
    std::string model;
    for (const DWORD offset : {descriptor->VendorIdOffset, descriptor->ProductIdOffset}) {
        if (offset == 0 || offset >= returned)
            continue;
        std::string part;
        for (DWORD i = offset; i < returned && buffer[i] != 0; ++i)
            part.push_back(static_cast<char>(buffer[i]));
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (!part.empty())
            model += (model.empty() ? "" : " ") + part;
    }
    return model;
}

} // namespace

std::string VessmarDeviceName(unsigned number)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", number);
    return name;
}

std::vector<DiskMapEntry> VessmarListDisks(unsigned& numbersTaken)
{
    std::vector<DiskMapEntry> disks;
    numbersTaken = 0;
    for (unsigned number = 0; number < kMaxDisks; ++number) {
        DiskMapEntry entry;
        entry.number = number;
        entry.path = VessmarDeviceName(number);
        HANDLE disk = OpenDisk(entry.path, false);
        if (disk == INVALID_HANDLE_VALUE)
            continue;
        entry.sectors = DiskLengthInBytes(disk) / 512;
        entry.model = ModelOf(disk);
        CloseHandle(disk);
        if (entry.sectors == 0)
            continue;
        disks.push_back(entry);
        numbersTaken = number + 1;
    }
    return disks;
}

CDiskFile::CDiskFile(const std::string& path, bool writable)
    : handle_(reinterpret_cast<intptr_t>(OpenDisk(path, writable)))
{
}

CDiskFile::~CDiskFile()
{
    if (IsOpen())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool CDiskFile::IsOpen() const { return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE; }

namespace {
bool Move(HANDLE disk, uint64_t first, unsigned count, void* buffer, bool write)
{
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(first * 512);
    if (!SetFilePointerEx(disk, offset, nullptr, FILE_BEGIN))
        return false;
    unsigned char* p = static_cast<unsigned char*>(buffer);
    uint64_t left = static_cast<uint64_t>(count) * 512;
    while (left > 0) {
        const DWORD chunk = left > (1u << 24) ? (1u << 24) : static_cast<DWORD>(left);
        DWORD moved = 0;
        const BOOL ok = write ? WriteFile(disk, p, chunk, &moved, nullptr) : ReadFile(disk, p, chunk, &moved, nullptr);
        if (!ok || moved == 0)
            return false; // an error, or the end of the disk
        p += moved;
        left -= moved;
    }
    return true;
}
} // namespace

bool CDiskFile::Read(uint64_t first, unsigned count, void* buffer)
{
    return IsOpen() && Move(reinterpret_cast<HANDLE>(handle_), first, count, buffer, false);
}

bool CDiskFile::Write(uint64_t first, unsigned count, const void* data)
{
    return IsOpen() && Move(reinterpret_cast<HANDLE>(handle_), first, count, const_cast<void*>(data), true);
}

bool CDiskFile::Flush()
{
    if (!IsOpen())
        return false;
    const HANDLE disk = reinterpret_cast<HANDLE>(handle_);
    if (!FlushFileBuffers(disk))
        return false;
    // The system reads the new table; a device that keeps no table of its own (a
    // disk-image file) has nothing to read again.
    DWORD returned = 0;
    DeviceIoControl(disk, IOCTL_DISK_UPDATE_PROPERTIES, nullptr, 0, nullptr, 0, &returned, nullptr);
    return true;
}

char VessmarDriveLetter(const DiskMapEntry& disk, uint64_t start)
{
    char letter = 0;
    return GetLetterOfPartition(letter, disk.number, start) ? letter : 0;
}

unsigned long VessmarSetMounted(const DiskMapEntry& disk, uint64_t start, char letter, bool mounted)
{
    if (mounted) {
        // The system mounts every volume it finds; a letter to have is given to it.
        if (letter >= 'A' && letter <= 'Z')
            return AssignDriveLetter(letter, disk.number, start);
        wchar_t volume[39];
        return GetVolumeOfPartition(volume, disk.number, start) ? 0 : KS_RESULT(0, kNoVolume);
    }
    char current = 0;
    if (!GetLetterOfPartition(current, disk.number, start))
        return KS_RESULT(0, kNoVolume);
    return DismountVolume(INVALID_HANDLE_VALUE, current) ? 0 : KS_RESULT(0, KS_KIND_WRONG_OBJECT);
}

bool VessmarIsMounted(const DiskMapEntry& disk, uint64_t start)
{
    wchar_t volume[39];
    return GetVolumeOfPartition(volume, disk.number, start);
}

RunningSystemRole VessmarRoleOf(const DiskMapEntry& disk, uint64_t start)
{
    // The partition whose letter holds the Windows folder is the running system, and
    // its boot files lie there too on the systems this runs on.
    RunningSystemRole role;
    char windows[MAX_PATH] = {};
    char letter = 0;
    if (GetWindowsDirectoryA(windows, MAX_PATH) == 0 || !GetLetterOfPartition(letter, disk.number, start))
        return role;
    role.system = (windows[0] & ~0x20) == letter;
    role.bootFiles = role.system;
    return role;
}
