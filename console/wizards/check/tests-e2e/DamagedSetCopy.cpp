/*
 * Helpers for the check tests that make backup sets and damage them. They write a split set of
 * three sector-by-sector FAT32 copies in 50 MiB files, copy a set's files into a new work folder,
 * flip one byte, or cut a file to half its length. LocateStoredBlock lists a volume's blocks
 * through the container reader, takes the middle stored one and turns its stream offset into a
 * file position with the file's tail. LocateOverfillingByte takes that place and tries each byte
 * of the block until the container's own block check gives a code of kind 0x00E.
 */
#include "DamagedSetCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "KSImageFormat.h"
#include "KSResult.h"

namespace {

// The file's tail: where its data area starts in the file and which stream offset
// that is.
bool ReadTail(const std::string& file, _KS_IMG_TAIL* tail)
{
    // The tail is the file's last KS_IMG_TAIL_SIZE bytes; a failed open or stat, a short read, or
    // a file shorter than the tail gives false and leaves *tail untouched.
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    unsigned char bytes[KS_IMG_TAIL_SIZE];
    const bool ok = fstat(fd, &st) == 0 && st.st_size >= KS_IMG_TAIL_SIZE &&
                    pread(fd, bytes, sizeof bytes, st.st_size - KS_IMG_TAIL_SIZE) == KS_IMG_TAIL_SIZE;
    close(fd);
    if (ok)
        KSImgTailFromBytes(bytes, *tail);
    return ok;
}

} // namespace

StoredBlockPlace LocateStoredBlock(const std::string& file, size_t volumeIndex)
{
    StoredBlockPlace place;
    std::unique_ptr<IKSCofran, CofranDeleter> set(OpenSet(Wide(file), L"", KS_OPEN_SEQUENTIAL));
    // On any early return the place keeps its defaults, which is why callers check that stored is
    // above 0.
    if (!set)
        return place;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    EXPECT_EQ(0u, set->GetCofranInfo(&info));
    EXPECT_LT(volumeIndex, info.VolumeCount);
    if (volumeIndex >= info.VolumeCount)
        return place;
    std::vector<_KS_VOLUME> volumes(info.VolumeCount);
    EXPECT_EQ(0u, set->GetVolumes(volumes.data(), info.VolumeCount));
    EXPECT_EQ(0u, set->OpenVolume(&volumes[volumeIndex]));
    std::vector<_KS_BLOCK> blocks;
    _KS_BLOCK block{};
    // Blocks with no stored bytes are skipped, so only blocks that take up bytes in the file can
    // be chosen.
    while (set->GetNextBlockInfo(&block, 0) == 0)
        if (KSBlockStored(block) > 0)
            blocks.push_back(block);
    set->CloseVolume();
    set->CloseCofran();
    EXPECT_FALSE(blocks.empty()) << "volume " << volumeIndex << " lists no stored block";
    _KS_IMG_TAIL tail{};
    EXPECT_TRUE(ReadTail(file, &tail)) << file;
    if (blocks.empty())
        return place;
    const _KS_BLOCK& middle = blocks[blocks.size() / 2];
    // Maps the stream offset to a file position: with Offset 5000, Base 4096 and DataStart 512,
    // the block starts at file byte 1416.
    place.filePos = middle.Offset - tail.Base + tail.DataStart;
    place.stored = KSBlockStored(middle);
    place.firstCluster = middle.FirstCluster;
    place.blocks = blocks.size();
    place.offset = middle.Offset;
    return place;
}

namespace {

// What the container's own check of the block at stream offset gives, read in turn
// from volume volumeIndex of the set.
unsigned long BlockCheckResult(const std::string& file, size_t volumeIndex, uint64_t offset)
{
    std::unique_ptr<IKSCofran, CofranDeleter> set(OpenSet(Wide(file), L"", KS_OPEN_SEQUENTIAL));
    if (!set)
        return ~0ul;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    if (set->GetCofranInfo(&info) != 0 || volumeIndex >= info.VolumeCount)
        return ~0ul;
    std::vector<_KS_VOLUME> volumes(info.VolumeCount);
    if (set->GetVolumes(volumes.data(), info.VolumeCount) != 0 || set->OpenVolume(&volumes[volumeIndex]) != 0)
        return ~0ul;
    unsigned long result = ~0ul;
    // Walks the blocks in order and keeps the code of the block at the given offset; a nonzero
    // code before that block stops the walk and leaves ~0ul.
    for (;;) {
        _KS_BLOCK block{};
        const unsigned long rc = set->CheckNextBlock(&block);
        if (block.Offset == offset) {
            result = rc;
            break;
        }
        if (rc != 0)
            break;
    }
    set->CloseVolume();
    set->CloseCofran();
    return result;
}

} // namespace

uint64_t LocateOverfillingByte(const std::string& file, size_t volumeIndex, const StoredBlockPlace& place)
{
    // Past the stream's two-byte header, short of its four-byte sum.
    for (uint64_t pos = place.filePos + 2; pos + 4 < place.filePos + place.stored; ++pos) {
        FlipByte(file, pos);
        const unsigned long rc = BlockCheckResult(file, volumeIndex, place.offset);
        // The second flip restores the byte, so the file is unchanged whichever byte is returned;
        // 0 means no byte gave that kind.
        FlipByte(file, pos);
        if (KSResultKind(rc) == 0x00E)
            return pos;
    }
    return 0;
}

uint64_t VolumeListLastByte(const std::string& file)
{
    _KS_IMG_TAIL tail{};
    if (!ReadTail(file, &tail) || tail.VolumeListStored == 0)
        return 0;
    // The stored volume list's last byte is its start plus its stored size minus one; 0 when the
    // tail cannot be read or the list is empty.
    return KSTailVolumeListPos(tail) + tail.VolumeListStored - 1;
}

void FlipByte(const std::string& file, uint64_t pos)
{
    const int fd = open(file.c_str(), O_RDWR);
    // These ASSERTs leave only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_GE(fd, 0) << file;
    unsigned char byte = 0;
    ASSERT_EQ(1, pread(fd, &byte, 1, static_cast<off_t>(pos)));
    // XOR with 0xFF changes every bit, so the byte always differs from before.
    byte ^= 0xFF;
    ASSERT_EQ(1, pwrite(fd, &byte, 1, static_cast<off_t>(pos)));
    close(fd);
}

void CutToHalf(const std::string& file)
{
    struct stat st {};
    ASSERT_EQ(0, stat(file.c_str(), &st)) << file;
    // Integer halving: a 101-byte file becomes 50 bytes.
    ASSERT_EQ(0, truncate(file.c_str(), st.st_size / 2)) << file;
}

std::string BackUpSplitSet(const std::string& name, std::vector<std::string>* files)
{
    const std::string folder = MakeWorkFolder(name);
    BackupRequest request;
    request.imagePath = Wide(folder + "/split.rvd");
    request.partitions.assign(3, BackupDisk::Get().fat32.index);
    request.sectorBySector = 1;
    request.level = 0;
    request.splitMiB = 50;
    EXPECT_EQ(0u, RunBackup(request).last.Result);
    *files = FilesIn(folder);
    return folder;
}

std::string CopySet(const std::string& folder, const std::string& name)
{
    const std::string copy = MakeWorkFolder(name);
    // The '*.*' glob copies only names that contain a dot.
    EXPECT_EQ(0, std::system(("cp '" + folder + "'/*.* '" + copy + "/'").c_str()));
    return copy;
}
