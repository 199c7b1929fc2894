// What writing a table does beyond the table: a table that another program changed
// since the module read it is not written over, and the partitions a written table
// creates hold no file system of the disk's old bytes. Judged by sfdisk, blkid and
// fsck.fat.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "KSResult.h"
#include "VessmarEditHelpers.h"
#include "VessmarFixture.h"
#include "vessmar/FileSystemType.h"
#include "vessmar/IPartitionTableChainWriter.h"

namespace {

constexpr unsigned long kTableChanged = 0x262;

// The partition's bytes through fsck.fat: its exit status (0 for a clean volume).
int FsckFat(const std::string& image, unsigned long long start, unsigned long long sectors)
{
    const std::string copy = image + ".part";
    RunCommand("dd if='" + image + "' of='" + copy + "' bs=512 skip=" + std::to_string(start) +
               " count=" + std::to_string(sectors) + " status=none");
    const int status = std::system(("fsck.fat -n '" + copy + "' >/dev/null 2>&1").c_str());
    unlink(copy.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SectorIsZero(const std::string& image, unsigned long long sector)
{
    unsigned char bytes[512];
    const int fd = open(image.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool read = pread(fd, bytes, sizeof bytes, static_cast<off_t>(sector * 512)) == 512;
    close(fd);
    for (unsigned char b : bytes)
        if (b != 0)
            return false;
    return read;
}

} // namespace

TEST(VessmarTableWrite, ATableAnotherProgramChangedSinceItWasReadIsNotWrittenOver)
{
    const struct {
        const char* what;
        int partition; // the entry the other program gives another type
    } cases[] = {{"an entry of the master boot record", 3}, {"an extended boot record", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiskImages images({LayoutFixture()});
        IManagerItem* disk = Disks()[0];
        ASSERT_EQ(PartitionsOf(disk)->DeletePartition(ItemAt(disk, 80388)), 0u);

        // Another program writes the table after the module read it.
        RunCommand("sfdisk --quiet --no-reread --no-tell-kernel --part-type '" + images.Path(0) + "' " +
                   std::to_string(c.partition) + " 0c 2>&1");
        const std::string theirs = Table(images.Path(0));
        ASSERT_NE(std::string::npos, theirs.find(std::to_string(c.partition) + ":")) << theirs;

        const unsigned long result = As<IPartitionTableChainWriter>(disk)->Write();
        EXPECT_EQ(kTableChanged, KSResultKind(result)) << std::hex << result;
        EXPECT_EQ(theirs, Table(images.Path(0))) << "the other program's table stays";

        // Read again, the disk takes the same edit.
        Vessmar()->Refresh(0);
        disk = Disks()[0];
        ASSERT_EQ(PartitionsOf(disk)->DeletePartition(ItemAt(disk, 80388)), 0u);
        EXPECT_EQ(0u, As<IPartitionTableChainWriter>(disk)->Write());
        EXPECT_EQ(std::string::npos, Table(images.Path(0)).find(":80388+")) << Table(images.Path(0));
    }
}

// Old volumes lie where the new partitions go: a FAT32 one in the free space behind
// the primaries, a FAT16 one where a new logical partition's data begins.
TEST(VessmarTableWrite, PartitionsTheTableCreatesHoldNoOldFileSystem)
{
    const struct {
        const char* what;
        unsigned long long oldAt, oldSectors; // the old volume
        int bits;
        unsigned long long first, last; // the partition asked for
        bool primary;
    } cases[] = {{"a primary partition over an old FAT32 volume", 160650, 44150, 32, 160650, 204799, true},
                 {"a logical partition over an old FAT16 volume", 64323, 16064, 16, 64260, 80386, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiskImages images({LayoutFixture()});
        const std::string& image = images.Path(0);
        RunCommand("mkfs.fat -F " + std::to_string(c.bits) + " -s 1 -n OLDVOL -h " + std::to_string(c.oldAt) +
                   " --offset=" + std::to_string(c.oldAt) + " '" + image + "' " + std::to_string(c.oldSectors / 2) +
                   " 2>&1");
        ASSERT_EQ("vfat", Blkid(image, c.oldAt, "TYPE")) << "the old volume is there";
        ASSERT_EQ(0, FsckFat(image, c.oldAt, c.oldSectors));
        Vessmar()->Refresh(0);
        IManagerItem* disk = Disks()[0];
        const AddPartitionParam record = Record(FILE_SYSTEM_FAT16, c.first, c.last, c.primary, "NEW");
        IManagerItem* created = PartitionsOf(disk)->CreatePartition(&record, 0);
        ASSERT_NE(nullptr, created);
        const unsigned long long start = EntryOf(created)->GetStartSector();
        const unsigned long long sectors = EntryOf(created)->GetSectorCount();
        ASSERT_EQ(0u, As<IPartitionTableChainWriter>(disk)->Write());

        EXPECT_EQ("", Blkid(image, start, "TYPE")) << "blkid finds no file system on the new partition";
        EXPECT_EQ("", Blkid(image, c.oldAt, "TYPE")) << "nor where the old volume began";
        EXPECT_NE(0, FsckFat(image, start, sectors)) << "fsck.fat finds no FAT volume there";
        EXPECT_TRUE(SectorIsZero(image, c.oldAt + 6)) << "no copy of a FAT32 boot sector is left";
        EXPECT_EQ("DATA", Blkid(image, 32193, "LABEL")) << "the partitions kept are untouched";
        EXPECT_EQ("NTFSVOL", Blkid(image, 80388, "LABEL"));
    }
}
