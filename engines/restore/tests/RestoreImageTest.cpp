// Restores of sets made by the backup engine from the fixture disk into a fresh
// disk-image file with the same partition table: the restored volumes pass the
// file-system tools' checks and hold the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "CDiskMap.h"
#include "CDiskMapRestoreDisks.h"
#include "CImgDevice.h"
#include "CRestore.h"
#include "CommandOutput.h"
#include "IBackup.h"
#include "IKSRestore.h"
#include "KSResult.h"
#include "PeerBitmap.h"
#include "RestoreFixture.h"
#include "restore/DiskSignatureCheck.h"

namespace {
// Backs up the NTFS, FAT32, FAT12 and FAT16 partitions into one set and restores all four onto a
// fresh target disk. It then compares the partition tables, and compares each partition's files
// against the fixture disk's.
TEST(RestoreImage, SameSizeVolumesOfEveryFileSystemPassTheirChecksAndHoldTheSameFiles)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-same");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.partitions = {disk.ntfs.index, disk.fat32.index, disk.fat12.index, disk.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::vector<std::string> files = FilesIn(folder);
    // Four partitions in one request must give exactly one set file; files[0] is then that file,
    // not an arbitrary pick.
    ASSERT_EQ(files.size(), 1u);
    const std::wstring setPath = Wide(folder + "/" + files[0]);
    const std::string target = MakeTargetDisk(folder);

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    // One item is queued per partition given, so the expected ItemCount below is 4.
    const RestoreOutcome outcome = RunRestore(engine.get(), setPath, {disk.ntfs, disk.fat32, disk.fat12, disk.fat16});
    ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
    EXPECT_EQ(outcome.last.State, RESTORE_STATE_FINISH);
    EXPECT_EQ(outcome.last.OverallPercent, 100u);
    EXPECT_EQ(outcome.last.ItemCount, 4u);

    // The table of the target is the one it had.
    const std::string table = " | grep -v '^device:' | sed 's/^[^:]*:/:/'";
    // grep drops the "device:" header, and sed drops everything before the first colon of each
    // line, so differing file names cannot make the dumps differ. For example, "/w/target.img1 :
    // start=2048" becomes ": start=2048".
    EXPECT_EQ(CommandOutput("sfdisk -d '" + disk.Path() + "'" + table), CommandOutput("sfdisk -d '" + target + "'" + table));
    // i numbers the scratch files, so each partition's extracts get names of their own.
    int i = 0;
    for (const FixturePartition* p : {&disk.ntfs, &disk.fat32, &disk.fat12, &disk.fat16}) {
        SCOPED_TRACE(p->start);
        const std::string restored = folder + "/restored" + std::to_string(i);
        const std::string original = folder + "/original" + std::to_string(i++);
        ASSERT_FALSE(ExtractPartition(target, p->start, p->sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(disk.Path(), p->start, p->sectors, original).empty());
        // Pointer identity with disk.ntfs picks the NTFS checker; every other partition here is
        // FAT.
        if (p == &disk.ntfs)
            ExpectSameNtfs(restored, original);
        else
            ExpectSameFat(restored, original, folder);
    }
}

// A sector-by-sector set must bring back every byte of each partition, not just its files. So the
// raw extracts are compared with cmp rather than with the file-system checkers.
TEST(RestoreImage, ASectorBySectorSetRestoresEverySectorOfThePartition)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-sectors");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    // Nonzero asks the backup for every sector of the partitions; the byte-for-byte cmp below is
    // what checks it.
    request.sectorBySector = 1;
    request.partitions = {disk.fat16.index, disk.ntfs.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string target = MakeTargetDisk(folder);
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    const RestoreOutcome outcome = RunRestore(engine.get(), Wide(folder + "/" + files[0]), {disk.fat16, disk.ntfs});
    ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
    for (const FixturePartition* p : {&disk.fat16, &disk.ntfs}) {
        const std::string a = folder + "/a", b = folder + "/b";
        ASSERT_FALSE(ExtractPartition(target, p->start, p->sectors, a).empty());
        ASSERT_FALSE(ExtractPartition(disk.Path(), p->start, p->sectors, b).empty());
        // std::system returns 0 only when cmp -s exits 0, which it does only when the two extracts
        // are identical.
        EXPECT_EQ(0, std::system(("cmp -s '" + a + "' '" + b + "'").c_str())) << p->start;
    }
}
}

namespace {
// Makes three versions of one FAT16 partition, appending each to the same set. The partition is
// snapshotted just before each backup. Every version is then restored from the set and compared
// with its snapshot.
TEST(RestoreImage, EveryVersionOfAnAppendedSetEqualsTheVolumeAsItWasThen)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-versions");
    const std::string source = folder + "/source.img";
    // The FAT16 partition is edited between versions, so it works on a copy and leaves the shared
    // fixture disk as it is; --sparse=always keeps the copy small.
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + disk.Path() + "' '" + source + "'").c_str()));
    const std::string target = MakeTargetDisk(folder);
    // The list order fixes the disk numbers: source is image disk 0 and target is disk 1, the disk
    // the restores write to.
    setenv(CDiskMap::kImagesVariable, (source + ":" + target).c_str(), 1);
    const FixturePartition& p = disk.fat16;
    // mtools' "file@@offset" form reaches a partition inside a disk image by its byte offset. For
    // example, a start of 2048 gives @@1048576.
    const std::string at = "'" + source + "@@" + std::to_string(p.start * 512) + "'";
    std::vector<std::string> states;

    BackupRequest request;
    request.imagePath = Wide(folder + "/set/versions.RVD");
    // The set gets a folder of its own, so FilesIn counts only the set's files.
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "/set'").c_str()));
    request.partitions = {p.index};
    for (int version = 0; version < 3; ++version) {
        if (version != 0) {
            // Each later version changes a file, adds one and removes one.
            const std::string changed = folder + "/changed";
            // Version 1 writes 71000 random bytes over FILE1.TXT, adds NEW1.BIN and deletes
            // FILE3.TXT; version 2 uses 72000 bytes, NEW2.BIN and FILE4.TXT. MTOOLS_SKIP_CHECK=1
            // makes mtools skip its consistency checks, and -o overwrites without asking.
            ASSERT_EQ(0, std::system(("head -c " + std::to_string(70000 + version * 1000) + " /dev/urandom > '" +
                                      changed + "' && MTOOLS_SKIP_CHECK=1 mcopy -o -i " + at + " '" + changed +
                                      "' ::/DOCS/FILE1.TXT && MTOOLS_SKIP_CHECK=1 mcopy -o -i " + at + " '" + changed +
                                      "' ::/NEW" + std::to_string(version) + ".BIN && MTOOLS_SKIP_CHECK=1 mdel -i " + at +
                                      " ::/DOCS/FILE" + std::to_string(version + 2) + ".TXT").c_str()));
        }
        // The snapshot is taken after the change and before the backup, so states[v] is exactly
        // what version v records.
        states.push_back(folder + "/state" + std::to_string(version));
        ASSERT_FALSE(ExtractPartition(source, p.start, p.sectors, states.back()).empty());
        // 0 starts the set and 1 adds a version to it; three backups must leave three files in the
        // set folder.
        request.setMode = version == 0 ? 0 : 1;
        ASSERT_EQ(0u, RunBackup(request).last.Result) << version;
    }
    const std::vector<std::string> files = FilesIn(folder + "/set");
    // One file per version.
    ASSERT_EQ(files.size(), 3u);
    for (size_t version = 0; version < states.size(); ++version) {
        SCOPED_TRACE(version);
        void* object = nullptr;
        ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
        RestoreEngine engine(static_cast<IKSRestore*>(object));
        // The last listed file, together with the version index, selects which version to restore.
        const RestoreOutcome outcome =
            RunRestore(engine.get(), Wide(folder + "/set/" + files.back()), {p}, L"", false, version);
        ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
        const std::string restored = folder + "/restored";
        ASSERT_FALSE(ExtractPartition(target, p.start, p.sectors, restored).empty());
        ExpectSameFat(restored, states[version], folder);
    }
}
}

namespace {
// Reads a volume of a set through CImgDevice: nothing can be read before Open, and sector 0 is the
// partition's first sector. WriteSector reports success without writing, and a second Close fails.
TEST(RestoreImage, TheImageDeviceReadsAVolumeOfTheSetAndClosesOnce)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-device");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.partitions = {disk.fat32.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    std::unique_ptr<IKSCofran, CofranDeleter> listing(OpenSet(path, L""));
    ASSERT_TRUE(listing);
    _KS_VOLUME volume{};
    ASSERT_EQ(0u, listing->GetVolumes(&volume, 1));
    // The volume record was copied into the local struct, so the listing can be released before
    // the device opens the same set.
    listing.reset();

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectImg(0x10000, 1, &object));
    std::unique_ptr<IKSCofran, CofranDeleter> image(static_cast<IKSCofran*>(object));
    CRestore engine(DefaultRestoreServices());
    CImgDevice device(&volume, image.get(), path.c_str(), engine);
    // 1024 bytes hold the two 512-byte sectors read below.
    unsigned char sectors[1024];
    // Returns 0 before Open.
    EXPECT_EQ(device.ReadSector(sectors, 0, 2), 0) << "closed";
    ASSERT_EQ(device.Open(), 1);
    ASSERT_EQ(device.ReadSector(sectors, 0, 2), 1);
    // Device sector 0 is relative to the volume, so it must equal the fixture disk's sectors
    // starting at fat32.start.
    EXPECT_EQ(std::vector<uint8_t>(sectors, sectors + 1024), disk.ReadSectors(disk.fat32.start, 2));
    EXPECT_EQ(device.WriteSector(sectors, 0, 1), 1) << "writes nothing and says so";
    EXPECT_EQ(device.Close(), 1);
    // Only the first Close succeeds; the second returns 0.
    EXPECT_EQ(device.Close(), 0);
}
}

namespace {
// Counts the calls to the fix-up hooks. It is global because the hooks are plain functions that
// get only the CRestore. The test resets it at the start of each pass.
struct FixupCalls {
    std::vector<_KS_RESTORE_TARGET> partitions;
    int disks = 0;
    int bootIni = 0;
} g_fixups;

// Assumes operation.Target points at a _KS_RESTORE_TARGET, and keeps a copy so its FirstSector can
// be checked after the run.
unsigned long RecordPartition(CRestore&, const _KS_RESTORE_OPERATION& operation)
{
    g_fixups.partitions.push_back(*static_cast<const _KS_RESTORE_TARGET*>(operation.Target));
    return 0;
}
unsigned long RecordDisk(CRestore&)
{
    ++g_fixups.disks;
    return 0;
}
unsigned long RecordBootIni(CRestore&, const _KS_RESTORE_OPERATION&)
{
    ++g_fixups.bootIni;
    return 0;
}

// Runs once in partition mode and once in disk mode. Each pass checks the set listings, and then
// which fix-up hooks a one-partition restore calls: the partition hook in partition mode, the disk
// hook in disk mode, and never the boot.ini hook.
TEST(RestoreImage, ListingsAndTheFixupsAfterEachPartitionOrTheDisk)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-fixups");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.comment = L"a comment of the set";
    request.partitions = {disk.fat12.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    // Only the target disk the call makes is needed; its path is not used here.
    MakeTargetDisk(folder);

    for (const bool diskMode : {false, true}) {
        SCOPED_TRACE(diskMode);
        g_fixups = FixupCalls();
        RestoreServices services = DefaultRestoreServices();
        services.updateSystemForPartOpt = RecordPartition;
        services.updateSystemForDiskOpt = RecordDisk;
        services.updateBootIni = RecordBootIni;
        // The engine is built directly with these services, so the three recording hooks replace
        // the defaults; other tests use KSCreateObjectRt.
        RestoreEngine engine(new CRestore(services));
        engine->SetDiskMode(diskMode ? 1 : 0);
        _KS_VERSION version{};
        unsigned long count = 0;
        // The test calls these in order: first the versions, then SetImgInfo on that version, then
        // the volume and comment queries for it.
        ASSERT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
        ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
        // A buffer too small for the volumes; a comment's length in the count.
        EXPECT_EQ(KSResultKind(engine->GetImgVolumes(nullptr, 0, &count, &version)), 0u);
        EXPECT_EQ(count, 1u);
        _KS_VOLUME volume{};
        // A buffer with room for no volumes gets a nonzero kind, unlike the null query above.
        EXPECT_EQ(KSResultKind(engine->GetImgVolumes(&volume, 0, &count, &version)), 0x00Eu);
        wchar_t comment[64] = {};
        count = 0;
        // "a comment of the set" is 20 characters, the terminator not counted, and that is what
        // count must hold.
        EXPECT_EQ(engine->GetVerComment(comment, 64, &count, &version), 0u);
        EXPECT_STREQ(comment, L"a comment of the set");
        EXPECT_EQ(count, 20u);

        const RestoreOutcome outcome = RunRestore(engine.get(), path, {disk.fat12});
        ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
        // Disk mode gives exactly one disk fix-up and no partition fix-ups. Partition mode gives
        // one partition fix-up, aimed at the FAT12 partition's first sector, and no disk fix-up.
        if (diskMode) {
            EXPECT_TRUE(g_fixups.partitions.empty());
            EXPECT_EQ(g_fixups.disks, 1);
        } else {
            ASSERT_EQ(g_fixups.partitions.size(), 1u);
            EXPECT_EQ(uint64_t{g_fixups.partitions[0].FirstSector}, disk.fat12.start);
            EXPECT_EQ(g_fixups.disks, 0);
        }
        EXPECT_EQ(g_fixups.bootIni, 0) << "a partition fix-up ran, or the disk's did";
    }
}
}

namespace {
// Restores FAT32 and FAT16 volumes into larger partitions of a new image. The files must match,
// and fsck.fat must report the new sector counts. The FAT32 backup boot sector must match the boot
// sector.
TEST(RestoreImage, FatVolumesGrowOntoLargerPartitionsWithTheirWholeBootArea)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-larger");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.partitions = {disk.fat32.index, disk.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    // Same cluster sizes at the new sizes: FAT32 1 sector, FAT16 4 sectors.
    const std::string target = folder + "/larger.img";
    // 140M is 286720 sectors. The extended partition runs from 116736 to 266736 and holds logical
    // partition 5, which runs from 118784 to 258784. FAT32 gets 79632 sectors and FAT16 gets
    // 140000.
    ASSERT_EQ(0, std::system(("truncate -s 140M '" + target + "' && printf 'label: dos\\n"
                              "1 : start=2048, size=32768, type=7\\n2 : start=36864, size=79632, type=c\\n"
                              "4 : start=116736, size=150000, type=5\\n5 : start=118784, size=140000, type=6\\n' | "
                              "sfdisk --quiet '" + target + "' >/dev/null 2>&1").c_str()));
    // The fixture disk stays image disk 0, and the larger image becomes the target disk.
    setenv(CDiskMap::kImagesVariable, (disk.Path() + ":" + target).c_str(), 1);
    // The starts are the fixture's, so the table above must put the FAT32 and FAT16 partitions at
    // those same starts.
    const FixturePartition fat32{disk.fat32.start, 79632}, fat16{disk.fat16.start, 140000};
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    const RestoreOutcome outcome = RunRestore(engine.get(), path, {fat32, fat16});
    ASSERT_EQ(outcome.last.Result, 0u) << std::hex << outcome.last.Result;
    const FixturePartition* originals[] = {&disk.fat32, &disk.fat16};
    int i = 0;
    for (const FixturePartition* p : {&fat32, &fat16}) {
        SCOPED_TRACE(p->start);
        const std::string restored = folder + "/restored", original = folder + "/original";
        ASSERT_FALSE(ExtractPartition(target, p->start, p->sectors, restored).empty());
        ASSERT_FALSE(ExtractPartition(disk.Path(), originals[i]->start, originals[i]->sectors, original).empty());
        ++i;
        ExpectSameFat(restored, original, folder);
        const std::string fsck = CommandOutput("fsck.fat -n -v '" + restored + "' 2>&1");
        // fsck.fat prints the total size, e.g. "79632 sectors total" for FAT32, so this proves the
        // file system was grown to fill the partition.
        EXPECT_NE(fsck.find(std::to_string(p->sectors) + " sectors total"), std::string::npos) << fsck;
        // Only FAT32 keeps a backup boot sector, at sector 6.
        if (p == &fat32) {
            // The backup boot sector equals the boot sector.
            EXPECT_EQ(CommandOutput("dd if='" + restored + "' bs=512 count=1 status=none | md5sum"),
                      CommandOutput("dd if='" + restored + "' bs=512 skip=6 count=1 status=none | md5sum"));
        }
    }
}
}

namespace {
// The disk the sets were backed up from detached for a scope: disk 0 is not there, the
// target stays disk 1.
class SourceDiskGone {
public:
    // Saves the images variable, then names as disk 0 a file these tests never create, so the
    // target keeps the number 1.
    SourceDiskGone(const std::string& folder, const std::string& target)
        : named_(std::getenv(CDiskMap::kImagesVariable))
    {
        setenv(CDiskMap::kImagesVariable, (folder + "/gone.img:" + target).c_str(), 1);
    }
    // Puts the saved list back on scope exit, so cases after it see the source attached again.
    ~SourceDiskGone() { setenv(CDiskMap::kImagesVariable, named_.c_str(), 1); }

private:
    // The images variable as it was before the constructor changed it.
    const std::string named_;
};

// Queues the set's first version's volumes of the image disk 0 as a whole onto the
// target disk (the boot record after the partitions given) and runs it.
_KS_PROGRESS_INFO RunWholeDiskRestore(const std::wstring& setPath, bool diskMode,
                                   const std::vector<FixturePartition>& partitions)
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    engine->SetDiskMode(diskMode ? 1 : 0);
    _KS_VERSION version{};
    unsigned long count = 0;
    std::wstring path = setPath;
    EXPECT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    EXPECT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    // At least one slot, even with no partitions given, because volumes[0] is always passed for
    // the whole-disk item below.
    std::vector<_KS_VOLUME> volumes(partitions.empty() ? 1 : partitions.size());
    EXPECT_EQ(0u, engine->GetImgVolumes(volumes.data(), static_cast<unsigned long>(volumes.size()), &count, &version));
    // Only volumes whose start matches a given partition get a partition item; other listed
    // volumes are not queued on their own.
    for (_KS_VOLUME& v : volumes)
        for (const FixturePartition& p : partitions)
            if (p.start == v.PartitionStart) {
                _KS_RESTORE_TARGET t = TargetOf(p);
                EXPECT_EQ(0u, engine->AddRestore(&v, &t, 0));
            }
    _KS_RESTORE_TARGET whole{};
    whole.DiskNumber = kTargetDisk;
    whole.ImageDisk = 0;
    // Queued last, after the partition items; ImageDisk 0 picks the set's first image disk as the
    // source of the boot record.
    EXPECT_EQ(0u, engine->AddRestore(&volumes[0], &whole, 0));
    return ExecuteAndWait(engine.get());
}

// The restored disk gets the image disk's boot track under its own table and the
// image disk's signature, unless that is to be a new one: in disk mode, or where the
// disk the set was backed up from is still attached (the target, laid out as a copy
// of it, carried its signature before as well).
TEST(RestoreImage, AWholeDiskGetsItsVolumesAndTheImageBootTrackUnderItsOwnTable)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-disk");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.partitions = {disk.ntfs.index, disk.fat32.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    const std::string target = MakeTargetDisk(folder);
    // The boot record plus the rest of its track: 63 sectors, 32256 bytes.
    const std::vector<uint8_t> source = disk.ReadSectors(0, 63);
    const struct {
        bool diskMode;
        bool sourceAttached;
        bool keepsTheSignature;
    } cases[] = {{false, false, true}, {false, true, false}, {true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.diskMode ? "disk mode, " : "") + (c.sourceAttached ? "source attached" : "source gone"));
        // Null when the source stays attached, so the images variable is left as it is.
        std::unique_ptr<SourceDiskGone> gone(c.sourceAttached ? nullptr : new SourceDiskGone(folder, target));
        const _KS_PROGRESS_INFO record = RunWholeDiskRestore(path, c.diskMode, {disk.ntfs, disk.fat32});
        ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;

        std::vector<uint8_t> restored(63 * 512);
        const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(static_cast<ssize_t>(restored.size()), pread(fd, restored.data(), restored.size(), 0));
        close(fd);
        // Bytes 0 to 439 are the boot code. Bytes 440 to 445, the signature and the two bytes
        // after it, are left to the checks below.
        EXPECT_TRUE(std::equal(source.begin(), source.begin() + 440, restored.begin())) << "boot code";
        // From byte 446 on (the table, the boot mark and the other 62 sectors), the target must
        // equal the source; the target's table was laid out like the source's.
        EXPECT_TRUE(std::equal(source.begin() + 446, source.end(), restored.begin() + 446)) << "table and track";
        const uint32_t signature = MbrSignature(target);
        EXPECT_EQ(c.keepsTheSignature, signature == MbrSignature(disk.Path())) << std::hex << signature;
        // Whether kept or new, the signature must be nonzero.
        EXPECT_NE(0u, signature);
        ExpectNoTwoDisksShareASignature(); // of the disks the run saw
    }
    // The NTFS volume left by the last case must hold the fixture's files.
    const std::string restored = folder + "/ntfs", original = folder + "/ntfs-original";
    ASSERT_FALSE(ExtractPartition(target, disk.ntfs.start, disk.ntfs.sectors, restored).empty());
    ASSERT_FALSE(ExtractPartition(disk.Path(), disk.ntfs.start, disk.ntfs.sectors, original).empty());
    ExpectSameNtfs(restored, original);
}

// Replaces the backup's signature service, giving one value for every disk number. The test
// asserts that this value differs from the fixture's signature.
uint32_t OtherSignature(unsigned long) { return 0x0BADF00D; }

// A set whose volume record names another disk signature than its stored first sector
// (the backup's signature service answered otherwise than the sector): the boot record
// restored brings the stored sector's.
TEST(RestoreImage, AWholeDiskGetsTheSignatureOfTheStoredFirstSectorWhereTheVolumeRecordSaysAnother)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-disk-stored-signature");
    KSVolumeServices services = KSDefaultVolumeServices();
    services.diskSignature = OtherSignature;
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.partitions = {disk.fat12.index};
    // The backup engine is built with these services, so the volume record takes its signature
    // from the service, not from the sector.
    request.makeEngine = [&services] { return static_cast<IKSBackup*>(new IBackup(services)); };
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    const std::string target = MakeTargetDisk(folder);
    // The target gets a signature of its own, so the signature found after the run can only come
    // from the restore.
    ASSERT_EQ(0, std::system(("sfdisk --disk-id '" + target + "' 0x7A7A0009 >/dev/null 2>&1").c_str()));
    const uint32_t stored = MbrSignature(disk.Path());
    ASSERT_NE(OtherSignature(0), stored);
    {
        std::unique_ptr<IKSCofran, CofranDeleter> set(OpenSet(path, L""));
        ASSERT_NE(nullptr, set);
        _KS_VOLUME volume{};
        ASSERT_EQ(0u, set->GetVolumes(&volume, 1));
        // The set's record holds the service's value, while the stored first sector holds the
        // fixture's signature.
        ASSERT_EQ(OtherSignature(0), volume.DiskSignature) << "the record the set holds";
    }
    SourceDiskGone gone(folder, target);
    // No partitions: only the whole-disk item is queued, using the set's one volume.
    const _KS_PROGRESS_INFO record = RunWholeDiskRestore(path, false, {});
    ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;
    EXPECT_EQ(stored, MbrSignature(target)) << std::hex << MbrSignature(target);
}

// The set holds only image disk 0. An item naming image disk 5 is accepted when queued, but the
// run fails with the kind checked below.
TEST(RestoreImage, AWholeDiskOfAnImageDiskTheSetDoesNotHoldIsNotFound)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-nodisk");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.RVD");
    request.partitions = {disk.fat12.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    std::wstring path = Wide(folder + "/" + FilesIn(folder).front());
    const std::string target = MakeTargetDisk(folder);
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    _KS_VERSION version{};
    unsigned long count = 0;
    ASSERT_EQ(0u, engine->GetImageVersions(&version, 1, &count, &path[0]));
    ASSERT_EQ(0u, engine->SetImgInfo(&version, &path[0]));
    _KS_VOLUME volume{};
    ASSERT_EQ(0u, engine->GetImgVolumes(&volume, 1, &count, &version));
    _KS_RESTORE_TARGET whole{};
    whole.DiskNumber = kTargetDisk;
    whole.ImageDisk = 5;
    ASSERT_EQ(0u, engine->AddRestore(&volume, &whole, 0));
    _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    EXPECT_EQ(KSResultKind(record.Result), 0x067u);
}
}

namespace {
// Copies the FAT12 partition from disk 0, then the first 63 sectors, onto the target. The boot
// code and the rest of the track come from the source. The target's own signature and table stay.
// A copy into a smaller target is refused when queued.
TEST(RestoreImage, ACloneCopiesAPartitionAndTheBootTrackUnderTheTargetsOwnSignatureAndTable)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-clone");
    const std::string target = MakeTargetDisk(folder);
    // The target's table carries its own disk signature.
    ASSERT_EQ(0, std::system(("sfdisk --disk-id '" + target + "' 0x0badf00d >/dev/null 2>&1").c_str()));
    std::vector<uint8_t> before(512);
    int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(512, pread(fd, before.data(), 512, 0));
    close(fd);

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    _KS_RESTORE_TARGET source = TargetOf(disk.fat12), to = TargetOf(disk.fat12);
    source.DiskNumber = 0;
    // The source and target are at the same place, on disk 0 and on the target disk.
    ASSERT_EQ(0u, engine->AddDiskRestore(&source, &to, 1));
    _KS_RESTORE_TARGET track{}, trackTarget{};
    // The zeroed fields make this item start at sector 0 of disk 0.
    track.SectorCount = 63;
    trackTarget.DiskNumber = kTargetDisk;
    trackTarget.SectorCount = 63;
    ASSERT_EQ(0u, engine->AddDiskRestore(&track, &trackTarget, 0));
    // A sector copy into a smaller target is refused.
    _KS_RESTORE_TARGET small = TargetOf(disk.fat16);
    small.SectorCount = disk.fat16.sectors - 1;
    _KS_RESTORE_TARGET bigger = TargetOf(disk.fat16);
    bigger.DiskNumber = 0;
    _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;

    const std::string a = folder + "/a", b = folder + "/b";
    ASSERT_FALSE(ExtractPartition(target, disk.fat12.start, disk.fat12.sectors, a).empty());
    ASSERT_FALSE(ExtractPartition(disk.Path(), disk.fat12.start, disk.fat12.sectors, b).empty());
    EXPECT_EQ(0, std::system(("cmp -s '" + a + "' '" + b + "'").c_str()));
    const std::vector<uint8_t> sourceTrack = disk.ReadSectors(0, 63);
    std::vector<uint8_t> after(63 * 512);
    fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(static_cast<ssize_t>(after.size()), pread(fd, after.data(), after.size(), 0));
    close(fd);
    // Bytes 0 to 439 come from the source, bytes 440 to 511 stay as they were on the target, and
    // sectors 1 to 62 come from the source.
    EXPECT_TRUE(std::equal(sourceTrack.begin(), sourceTrack.begin() + 440, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + 440, before.end(), after.begin() + 440)) << "signature and table kept";
    EXPECT_TRUE(std::equal(sourceTrack.begin() + 512, sourceTrack.end(), after.begin() + 512));

    // A fresh engine, so the refusal is tested on its own, with no other items queued.
    RestoreEngine second(static_cast<IKSRestore*>([] {
        void* o = nullptr;
        KSCreateObjectRt(0, KS_RESTORE_KIND, &o);
        return o;
    }()));
    // The source is one sector larger than the target, and AddDiskRestore refuses it at once, with
    // the same last argument as the partition copy above.
    EXPECT_EQ(KSResultKind(second->AddDiskRestore(&bigger, &small, 1)), 0x25Bu) << "refused when queued";
}
}

namespace {
// With only the partition item queued, the first sector is left as it was: the boot code stays
// zero and the signature and table are unchanged.
TEST(RestoreImage, ACloneWithoutItsBootTrackItemKeepsTheTargetsTable)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-clone-table");
    const std::string target = MakeTargetDisk(folder);
    std::vector<uint8_t> before(512);
    int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(512, pread(fd, before.data(), 512, 0));
    close(fd);

    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    RestoreEngine engine(static_cast<IKSRestore*>(object));
    _KS_RESTORE_TARGET source = TargetOf(disk.fat12), to = TargetOf(disk.fat12);
    source.DiskNumber = 0;
    ASSERT_EQ(0u, engine->AddDiskRestore(&source, &to, 1));
    _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    ASSERT_EQ(record.Result, 0u) << std::hex << record.Result;

    std::vector<uint8_t> after(512);
    fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(512, pread(fd, after.data(), 512, 0));
    close(fd);
    EXPECT_TRUE(std::all_of(after.begin(), after.begin() + 440, [](uint8_t b) { return b == 0; })) << "boot code";
    EXPECT_TRUE(std::equal(before.begin() + 440, before.end(), after.begin() + 440)) << "signature and table";
}
}
