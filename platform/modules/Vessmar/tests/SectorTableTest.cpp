// The sector table reader and writer (what Windows reads and writes partition tables
// with) against libfdisk and sfdisk on sfdisk-made disk images: the reader finds what
// libfdisk finds, record places included, and a table the writer puts on a blank disk
// is the one sfdisk made, read back by sfdisk and by libfdisk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "CDosTableReader.h"
#include "CSectorTableReader.h"
#include "CSectorTableWriter.h"
#include "CommandOutput.h"

namespace {

struct Layout {
    const char* what;
    const char* script; // sfdisk input
};

// DOS-compatible cylinders, records right before their partitions (as sfdisk puts
// them), a type 0x0F container, a disk of primaries, an active logical-free container.
const Layout kLayouts[] = {
    {"cylinders, one record a track before, one right before",
     "label: dos\nlabel-id: 0x5eed1234\nunit: sectors\n"
     "1 : start=63, size=32067, type=6, bootable\n2 : start=32130, size=96390, type=5\n"
     "3 : start=128520, size=32130, type=83\n5 : start=32193, size=32067, type=1\n"
     "6 : start=80388, size=32067, type=7\n"},
    {"aligned, three logicals in a 0x0F container in slot 4",
     "label: dos\nlabel-id: 0x0badcafe\nunit: sectors\n"
     "1 : start=2048, size=20480, type=c\n4 : start=24576, size=143360, type=f\n"
     "5 : start=26624, size=40960, type=7\n6 : start=69632, size=20480, type=e\n"
     "7 : start=92160, size=30720, type=b\n"},
    {"primaries only, the second active",
     "label: dos\nlabel-id: 0x00c0ffee\nunit: sectors\n"
     "1 : start=2048, size=4096, type=1\n2 : start=8192, size=65536, type=7, bootable\n"
     "3 : start=81920, size=40960, type=83\n"},
};

class SectorTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/sector-table-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override { CommandOutput("rm -rf '" + folder_ + "'"); }

    // A 90 MiB disk image with the sfdisk script's table (or none for an empty script).
    std::string Disk(const std::string& name, const char* script)
    {
        const std::string path = folder_ + "/" + name;
        CommandOutput("rm -f '" + path + "'; truncate -s 90M '" + path + "'");
        if (script != nullptr) {
            std::ofstream(folder_ + "/script") << script;
            int status = 0;
            CommandOutput("sfdisk --quiet --no-reread --no-tell-kernel '" + path + "' <'" + folder_ + "/script'", &status);
            EXPECT_EQ(status, 0) << name;
        }
        return path;
    }
    static std::string Dump(const std::string& path)
    {
        // The partition lines, without the device name that differs between images.
        return CommandOutput("sfdisk -d '" + path + "' | sed -n 's|^[^ ]*[^0-9]\\([0-9]*\\) :|\\1 :|p'");
    }

    std::string folder_;
};

void ExpectSameTable(const DosTable& fdisk, const DosTable& sectors)
{
    EXPECT_EQ(static_cast<int>(sectors.kind), static_cast<int>(fdisk.kind));
    EXPECT_EQ(sectors.labelId, fdisk.labelId);
    EXPECT_EQ(sectors.damaged, fdisk.damaged);
    EXPECT_EQ(sectors.extended.present, fdisk.extended.present);
    EXPECT_EQ(sectors.extended.start, fdisk.extended.start);
    EXPECT_EQ(sectors.extended.count, fdisk.extended.count);
    EXPECT_EQ(sectors.extended.slot, fdisk.extended.slot);
    EXPECT_EQ(sectors.extended.type, fdisk.extended.type);
    ASSERT_EQ(sectors.partitions.size(), fdisk.partitions.size());
    for (size_t i = 0; i < fdisk.partitions.size(); ++i) {
        const DosPartition& a = fdisk.partitions[i];
        const DosPartition& b = sectors.partitions[i];
        SCOPED_TRACE(a.start);
        EXPECT_EQ(b.start, a.start);
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(b.slotStart, a.slotStart) << "where its record lies";
        EXPECT_EQ(b.type, a.type);
        EXPECT_EQ(b.active, a.active);
        EXPECT_EQ(b.primary, a.primary);
        EXPECT_EQ(b.slot, a.slot);
    }
}

} // namespace

TEST_F(SectorTable, ReadsWhatLibfdiskReads)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        const std::string disk = Disk("disk.img", layout.script);
        ExpectSameTable(CDosTableReader::Read(disk, 63), CSectorTableReader::Read(disk, 63));
    }
    SCOPED_TRACE("no table");
    const std::string blank = Disk("blank.img", nullptr);
    EXPECT_EQ(CSectorTableReader::Read(blank, 63).kind, DiskLabelKind::None);
    EXPECT_EQ(CSectorTableReader::Read(folder_ + "/missing.img", 63).kind, DiskLabelKind::Unreadable);
}

TEST_F(SectorTable, AChainThatLoopsIsDamagedAndListsEachPartitionOnce)
{
    const std::string disk = Disk("loop.img", kLayouts[0].script);
    // The second record's link points back at the first record (relative 0).
    CommandOutput("printf '\\000\\000\\000\\000\\005\\000\\000\\000\\000\\000\\000\\000"
                  "\\001\\000\\000\\000' | dd of='" + disk +
                  "' bs=1 seek=$((80387 * 512 + 462)) conv=notrunc status=none");
    const DosTable table = CSectorTableReader::Read(disk, 63);
    EXPECT_TRUE(table.damaged);
    EXPECT_EQ(table.partitions.size(), 4u);
}

TEST_F(SectorTable, WritesTheTableSfdiskMade)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.what);
        const std::string made = Disk("made.img", layout.script);
        const std::string written = Disk("written.img", nullptr);
        const DosTable table = CDosTableReader::Read(made, 63);
        std::string reason;
        ASSERT_TRUE(CSectorTableWriter::Write(written, table, 255, 63, reason)) << reason;
        EXPECT_EQ(Dump(written), Dump(made));
        EXPECT_EQ(CommandOutput("sfdisk -d '" + written + "' | grep label-id"),
                  CommandOutput("sfdisk -d '" + made + "' | grep label-id"));
        ExpectSameTable(table, CDosTableReader::Read(written, 63));
        // Written again over itself, the disk keeps its signature and boot code.
        CommandOutput("printf 'BOOTCODE' | dd of='" + written + "' conv=notrunc status=none");
        ASSERT_TRUE(CSectorTableWriter::Write(written, table, 255, 63, reason)) << reason;
        EXPECT_EQ(CommandOutput("head -c 8 '" + written + "'"), "BOOTCODE");
        EXPECT_EQ(Dump(written), Dump(made));
    }
}

TEST_F(SectorTable, RefusesLogicalPartitionsThatDoNotFollowEachOtherAndWritesNothing)
{
    const std::string made = Disk("made.img", kLayouts[0].script);
    DosTable table = CDosTableReader::Read(made, 63);
    // The sectors a table write touches: the master boot record and the chain's records.
    const std::string tableSectors = "for at in 0 32130 80387; do dd if='" + made +
                                     "' bs=512 skip=$at count=1 status=none; done | md5sum";
    const std::string before = CommandOutput(tableSectors);
    for (DosPartition& p : table.partitions)
        if (!p.primary && p.start == 80388)
            p.start = 40000; // over the logical partition in front
    std::string reason;
    EXPECT_FALSE(CSectorTableWriter::Write(made, table, 255, 63, reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(CommandOutput(tableSectors), before);
}
