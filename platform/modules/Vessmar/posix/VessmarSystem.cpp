// The device manager's system calls on Linux: the disks of the disk map, their bytes
// through pread/pwrite, and the volume state the platform layer keeps.
#include "VessmarSystem.h"

#include <KSPlatformControl.h>
#include <KSPlatformVolumes.h>
#include <fcntl.h>
#include <unistd.h>

#include "CDiskMap.h"
#include "KSResult.h"

// Each call builds a fresh CDiskMap, so the list reflects the disks present at that moment.
std::vector<DiskMapEntry> VessmarListDisks(unsigned& numbersTaken) { return CDiskMap().Disks(numbersTaken); }

std::string VessmarDeviceName(unsigned number) { return CDiskMap::DeviceName(number); }

// When open fails the descriptor stays negative, and every method below checks for that, so Read,
// Write and Flush then just return false.
CDiskFile::CDiskFile(const std::string& path, bool writable)
    : handle_(open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC))
{
}

CDiskFile::~CDiskFile()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

bool CDiskFile::IsOpen() const { return handle_ >= 0; }

bool CDiskFile::Read(uint64_t first, unsigned count, void* buffer)
{
    // Sectors are 512 bytes. For example, first 2 and count 8 move 4096 bytes starting at byte
    // offset 1024.
    const size_t bytes = static_cast<size_t>(count) * 512;
    // Only a full transfer counts as success, so a short read, such as one that runs past the end
    // of the disk, returns false.
    return handle_ >= 0 && pread(static_cast<int>(handle_), buffer, bytes, static_cast<off_t>(first * 512)) ==
                               static_cast<ssize_t>(bytes);
}

bool CDiskFile::Write(uint64_t first, unsigned count, const void* data)
{
    const size_t bytes = static_cast<size_t>(count) * 512;
    return handle_ >= 0 && pwrite(static_cast<int>(handle_), data, bytes, static_cast<off_t>(first * 512)) ==
                               static_cast<ssize_t>(bytes);
}

// fsync flushes this one disk only.
bool CDiskFile::Flush() { return handle_ >= 0 && fsync(static_cast<int>(handle_)) == 0; }

char VessmarDriveLetter(const DiskMapEntry& disk, uint64_t start)
{
    return KSPlatformDriveLetterOfPath(disk.path, start);
}

namespace {
// The disk's number in the disk map as it is now; false when it left the map.
bool MapNumber(const DiskMapEntry& disk, unsigned& number)
{
    for (const DiskMapEntry& entry : CDiskMap().Disks())
        if (entry.path == disk.path) {
            number = entry.number;
            return true;
        }
    return false;
}
} // namespace

// The letter is ignored here. The mounted state is recorded under the disk's current map number
// and the start sector.
unsigned long VessmarSetMounted(const DiskMapEntry& disk, uint64_t start, char, bool mounted)
{
    unsigned number = 0;
    // A disk that has left the map gets the wrong-object result, and nothing is recorded.
    if (!MapNumber(disk, number))
        return KS_RESULT(0, KS_KIND_WRONG_OBJECT);
    KSPlatformSetVolumeMounted(number, start, mounted);
    return 0;
}

bool VessmarIsMounted(const DiskMapEntry& disk, uint64_t start)
{
    unsigned number = 0;
    // A disk that is no longer in the map reads as not mounted.
    return MapNumber(disk, number) && KSPlatformIsVolumeMounted(number, start);
}

RunningSystemRole VessmarRoleOf(const DiskMapEntry& disk, uint64_t start)
{
    return RunningSystemMounts().RoleOf(disk, start);
}
