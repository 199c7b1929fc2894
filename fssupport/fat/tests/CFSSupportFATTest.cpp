// The FAT reader over hand-made volumes: calls out of order, the FAT type
// boundaries, damaged and hostile boot sectors, FATs and directory trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "FatResultCodes.h"
#include "KSFSSupport.h"
#include "MemoryFatVolume.h"

namespace {

// Frees a reader through its own Release, never through delete, so a test that stops at a failed
// ASSERT still lets go of it. A null pointer is skipped: NewReader returns one when the factory
// never writes its out pointer.
struct ReaderDeleter {
    void operator()(IKSFSSupport* r) const
    {
        if (r != nullptr)
            r->Release();
    }
};
using ReaderPtr = std::unique_ptr<IKSFSSupport, ReaderDeleter>;

// Creates a reader with version 1 and kind 4. A factory failure is recorded as a test failure, but
// the pointer is still returned. Because object starts out null, a factory that fails without
// writing it yields an empty ReaderPtr.
ReaderPtr NewReader()
{
    void* object = nullptr;
    EXPECT_EQ(KSCreateObjectFsFat(1, 4, &object), 0ul);
    return ReaderPtr(static_cast<IKSFSSupport*>(object));
}

// Starts the reader over an in-memory image. The image's static Read and WriteRecord callbacks are
// handed the image itself as their context pointer. The same reader may be started again after the
// image changes, and the tests below do this.
unsigned long Init(IKSFSSupport& reader, VolumeImage& image)
{
    return reader.InitFileSystem(VolumeImage::Read, VolumeImage::WriteRecord, &image);
}

// Fetches the whole bitmap from its first byte and tests the bit of one cluster. Bits start at
// cluster 2, so cluster c is bit c - 2: cluster 10 is bit 0 of byte 1. The count asked for is the
// largest possible, and GetBitMap lowers it to the bits it has. A cluster past that count reads as
// free, and so does a cluster below 2, because c - 2 wraps to a huge value. The 65,536 bytes hold
// 524,288 bits, enough for the 70,000-cluster volumes.
bool ClusterBit(IKSFSSupport& reader, uint32_t cluster)
{
    std::vector<unsigned char> bits(1 << 16, 0);
    unsigned long long first = 0;
    unsigned long count = 0xFFFFFFFF;
    EXPECT_EQ(reader.GetBitMap(bits.data(), &first, &count), 0ul);
    const uint32_t bit = cluster - 2;
    return bit < count && (bits[bit / 8] & (1u << (bit % 8))) != 0;
}

// One filters record shared by every walk here. A walk given this record enters folders and writes
// them out; a walk given null does not, as the tree tests show.
_KS_FILTERS_HEAD gFilters{0, 8};

TEST(FenlowFactory, MakesAFreshReaderAndRefusesANullOutPointer)
{
    // A null out pointer is refused as a bad argument before any object is made.
    EXPECT_EQ(KSResultKind(KSCreateObjectFsFat(1, 4, nullptr)), KS_KIND_BAD_ARGUMENT);
    void* object = nullptr;
    // Neither version nor kind is checked.
    ASSERT_EQ(KSCreateObjectFsFat(99, 99, &object), 0ul);
    ASSERT_NE(object, nullptr);
    IKSFSSupport* reader = static_cast<IKSFSSupport*>(object);
    // A reader that has not been started reports 255 as its file system.
    EXPECT_EQ(reader->GetFileSystem(), 255ul);
    EXPECT_EQ(reader->Release(), 0ul);
}

// Every call before a successful InitFileSystem fails with its own code, and leaves what it was
// given as it was.
TEST(CFSSupportFAT, EveryOperationBeforeInitialisationFailsCleanly)
{
    ReaderPtr reader = NewReader();
    unsigned char buffer[512];
    EXPECT_EQ(reader->ReadSectors(0, 1, buffer), FatResult::NoReadCallback);
    _KS_VOLUME v{};
    EXPECT_EQ(reader->GetVolumeInfo(nullptr), FatResult::NullVolume);
    EXPECT_EQ(reader->GetVolumeInfo(&v), FatResult::VolumeInfoNotReady);
    EXPECT_EQ(reader->WalkThroughVolume(&gFilters), FatResult::WalkNotReady);
    EXPECT_EQ(reader->WriteSpecialInfo(), FatResult::SpecialInfoNotReady);
    EXPECT_EQ(reader->CheckFileSystem(), FatResult::CheckNotReady);
    // The buffer is filled with 0x5A and the count is set to 64, so the checks after the call can
    // show that a failed GetBitMap wrote into neither.
    std::memset(buffer, 0x5A, sizeof buffer);
    unsigned long long first = 0;
    unsigned long count = 64;
    EXPECT_EQ(KSResultKind(reader->GetBitMap(buffer, &first, &count)), 0x005ul);
    EXPECT_EQ(buffer[0], 0x5A);
    EXPECT_EQ(count, 64ul);

    VolumeImage image;
    EXPECT_EQ(reader->InitFileSystem(nullptr, VolumeImage::WriteRecord, &image), FatResult::NullCallback);
    EXPECT_EQ(reader->InitFileSystem(VolumeImage::Read, nullptr, &image), FatResult::NullCallback);
    // A default image holds no bytes, so the start fails when it reads the boot sector.
    EXPECT_EQ(Init(*reader, image), FatResult::BootSectorRead); // an empty volume
}

// bits is the entry width the test boot sector is built with, and clusters is its cluster count.
// result 0 means a successful start, and kind is then the file system expected.
struct KindCase {
    int bits;
    uint32_t clusters;
    unsigned long result;
    unsigned long kind;
};

TEST(CFSSupportFAT, ClusterCountDecidesTheFatType)
{
    // The cases sit on both type boundaries, 4,084/4,085 and 65,524/65,525. A cluster count
    // outside the range of the width the sector was built with fails the check, whichever width is
    // written.
    const KindCase cases[] = {
        {12, 4084, 0, KS_FS_FAT12},
        {16, 4085, 0, KS_FS_FAT16},
        {16, 65524, 0, KS_FS_FAT16},
        {16, 65525, FatResult::CheckFailed, 0},
        {32, 65524, FatResult::CheckFailed, 0},
        {32, 65525, 0, KS_FS_FAT32},
    };
    for (const KindCase& c : cases) {
        FatShape shape{c.bits, c.clusters};
        MemoryFatVolume volume(shape);
        ReaderPtr reader = NewReader();
        EXPECT_EQ(Init(*reader, volume.image), c.result) << c.bits << " " << c.clusters;
        if (c.result == 0) {
            EXPECT_EQ(reader->GetFileSystem(), c.kind);
            _KS_VOLUME v{};
            ASSERT_EQ(reader->GetVolumeInfo(&v), 0ul);
            // The bitmap has one bit per cluster, rounded up to whole bytes: 4,085 clusters take
            // 511 bytes.
            EXPECT_EQ(v.BitmapSize, (c.clusters + 7) / 8);
            // The last cluster is reachable through the entry width the count chose.
            volume.SetFat(c.clusters + 1, 0x0FFFFFFF);
            // The same reader is started again so that it reads the changed table.
            ASSERT_EQ(Init(*reader, volume.image), 0ul);
            // Clusters are numbered from 2, so a volume of N clusters ends at cluster N + 1.
            EXPECT_TRUE(ClusterBit(*reader, c.clusters + 1));
            // The neighbouring entry stays free. This shows the last entry was read at its own
            // width, not merged with the entry before it.
            EXPECT_FALSE(ClusterBit(*reader, c.clusters));
        }
    }
}

TEST(CFSSupportFAT, FatTypeTextWithTheOtherWidthStillFollowsTheCount)
{
    // A boot sector that says FAT12 over 4,085 clusters has 16-bit entries.
    MemoryFatVolume volume(FatShape{16, 4085});
    // Byte 54 holds the type text of a FAT12/16 boot sector. It is overwritten here while the
    // cluster count stays at 4,085.
    std::memcpy(volume.image.bytes.data() + 54, "FAT12   ", 8);
    // Entry 4086 belongs to the last cluster. Only a 16-bit reading of the table finds it in use.
    volume.SetFat(4086, 0xFFFF);
    ReaderPtr reader = NewReader();
    ASSERT_EQ(Init(*reader, volume.image), 0ul);
    EXPECT_EQ(reader->GetFileSystem(), static_cast<unsigned long>(KS_FS_FAT16));
    EXPECT_TRUE(ClusterBit(*reader, 4086));
}

// entry0 and entry1 are written into FAT entries 0 and 1 over a volume built with the given media
// byte.
struct MediaCase {
    int bits;
    uint8_t media;
    uint32_t entry0;
    uint32_t entry1;
    unsigned long result;
};

TEST(CFSSupportFAT, ReservedEntriesFollowTheMediaByte)
{
    // The cases show what the start accepts. Entry 0 must carry the media byte in its low byte and
    // have every higher bit of its width set. Entry 1 may have its top bits cleared (0x7FFF,
    // 0x03FFFFFF), but not its low ones. The top four bits of a FAT32 entry are not checked at all
    // (0xFFFFFFF8).
    const MediaCase cases[] = {
        {12, 0xF0, 0xFF0, 0xFFF, 0},
        {16, 0xF0, 0xFFF0, 0xFFFF, 0},
        {32, 0xF0, 0x0FFFFFF0, 0x0FFFFFFF, 0},
        {12, 0xF9, 0xFF9, 0xFFF, 0},               // media bytes above 0xF8 lie in the
        {16, 0xFA, 0xFFFA, 0xFFFF, 0},             // end-of-chain range of the entry
        {12, 0xFF, 0xFFF, 0xFFF, 0},
        {16, 0xF9, 0xFFF8, 0xFFFF, FatResult::CheckFailed},
        {16, 0xF8, 0xFFF8, 0x7FFF, 0},             // marked not cleanly unmounted
        {32, 0xF8, 0x0FFFFFF8, 0x03FFFFFF, 0},     // not clean, disk error seen
        {32, 0xF8, 0xFFFFFFF8, 0xFFFFFFFF, 0},     // reserved top bits set
        {16, 0xF0, 0xFFF8, 0xFFFF, FatResult::CheckFailed},
        {16, 0xF8, 0x00F8, 0xFFFF, FatResult::CheckFailed},
        {12, 0xF8, 0xFF8, 0x000, FatResult::CheckFailed},
        {32, 0xF8, 0x0FFFFFF8, 0x0FFFFF00, FatResult::CheckFailed},
    };
    for (const MediaCase& c : cases) {
        // Each cluster count lies inside its type's range: 100 for FAT12, 5,000 for FAT16 and
        // 70,000 for FAT32.
        FatShape shape{c.bits, c.bits == 12 ? 100u : c.bits == 16 ? 5000u : 70000u};
        shape.media = c.media;
        MemoryFatVolume volume(shape);
        volume.SetFat(0, c.entry0);
        volume.SetFat(1, c.entry1);
        ReaderPtr reader = NewReader();
        EXPECT_EQ(Init(*reader, volume.image), c.result)
            << c.bits << " media " << int(c.media) << " entry0 " << c.entry0 << " entry1 " << c.entry1;
    }
}

// damage edits the built image before the start. The byte offsets used are the standard FAT boot
// sector fields: 11 bytes per sector, 13 sectors per cluster, 14 reserved sectors, 16 table count,
// 17 root entries, 22 FAT16 table sectors, 32 total sectors, 36 FAT32 table sectors, 44 root
// cluster, 82 FAT32 type text, 511 signature.
struct BootCase {
    const char* what;
    int bits;
    void (*damage)(MemoryFatVolume&);
    unsigned long result; // exact code, or only a kind when below 0x1000
};

TEST(CFSSupportFAT, DamagedOrHostileBootSectorsGiveResultCodes)
{
    const BootCase cases[] = {
        {"4096-byte sectors", 16, [](MemoryFatVolume& v) { StoreLE16(v.image.bytes.data() + 11, 4096); },
         FatResult::NoLabelKind},
        {"3 sectors per cluster", 16, [](MemoryFatVolume& v) { v.image.bytes[13] = 3; }, FatResult::NoLabelKind},
        {"three FATs", 16, [](MemoryFatVolume& v) { v.image.bytes[16] = 3; }, FatResult::NoLabelKind},
        {"100 root entries", 16, [](MemoryFatVolume& v) { StoreLE16(v.image.bytes.data() + 17, 100); },
         FatResult::NoLabelKind},
        {"no signature", 32, [](MemoryFatVolume& v) { v.image.bytes[511] = 0; }, FatResult::NoLabelKind},
        {"no type text", 32, [](MemoryFatVolume& v) { v.image.bytes[82] = 'X'; }, FatResult::NoLabelKind},
        {"FATs beyond the volume", 16, [](MemoryFatVolume& v) { StoreLE16(v.image.bytes.data() + 22, 0xFFFF); },
         0x006},
        {"no reserved sector", 16, [](MemoryFatVolume& v) { StoreLE16(v.image.bytes.data() + 14, 0); }, 0x006},
        // A table far longer than its clusters need lies within the fields and the
        // volume: only the sectors of the clusters' entries are read, and the image
        // ends before them (no buffer is sized from the table's length).
        {"FAT32 FAT of 2^31 sectors for 2^24 clusters", 32,
         [](MemoryFatVolume& v) {
             // Trace: one table of 0x7FFFFFFF sectors on 0xFFFFFFFF sectors leaves about 2^31 data
             // sectors. At 128 sectors per cluster that is about 2^24 clusters, and their entries
             // lie past the end of the image.
             v.image.bytes[13] = 128;
             v.image.bytes[16] = 1;
             StoreLE32(v.image.bytes.data() + 32, 0xFFFFFFFF);
             StoreLE32(v.image.bytes.data() + 36, 0x7FFFFFFF);
         },
         VolumeImage::kReadFailure},
        {"FAT32 with a 2^32-sector count at one sector per cluster", 32,
         [](MemoryFatVolume& v) { StoreLE32(v.image.bytes.data() + 32, 0xFFFFFFFF); }, FatResult::CheckFailed},
        {"FAT too small for its clusters", 16,
         [](MemoryFatVolume& v) {
             // Half the FAT sectors, the volume grown so the cluster count stays.
             StoreLE16(v.image.bytes.data() + 22, static_cast<uint16_t>(v.sectorsPerFat / 2));
         },
         FatResult::CheckFailed},
        {"first byte 0", 16, [](MemoryFatVolume& v) { v.image.bytes[0] = 0; }, FatResult::CheckFailed},
        {"FAT32 root cluster 0", 32, [](MemoryFatVolume& v) { StoreLE32(v.image.bytes.data() + 44, 0); },
         FatResult::CheckFailed},
        {"FAT32 root cluster past the end", 32,
         [](MemoryFatVolume& v) { StoreLE32(v.image.bytes.data() + 44, v.shape.clusters + 2); },
         FatResult::CheckFailed},
        {"FAT32 root chain loops", 32, [](MemoryFatVolume& v) { v.SetFat(2, 2); }, FatResult::CheckFailed},
        {"FAT32 root chain runs into a free cluster", 32, [](MemoryFatVolume& v) { v.SetFat(2, 3); },
         FatResult::CheckFailed},
    };
    for (const BootCase& c : cases) {
        MemoryFatVolume volume(FatShape{c.bits, c.bits == 16 ? 5000u : 70000u});
        c.damage(volume);
        ReaderPtr reader = NewReader();
        const unsigned long rc = Init(*reader, volume.image);
        // Below 0x1000 only the kind and the module are compared. Above it, the whole code is
        // compared, including a callback's own failure such as kReadFailure.
        if (c.result < 0x1000) {
            EXPECT_EQ(KSResultKind(rc), c.result) << c.what;
            EXPECT_EQ(KSResultModule(rc), KS_MODULE_FSSUPPORT) << c.what;
        } else {
            EXPECT_EQ(rc, c.result) << c.what;
        }
        // Nothing past a failed start works.
        _KS_VOLUME v{};
        // Both calls fail after a failed start, so no half-read figures are used.
        EXPECT_TRUE(KSFailed(reader->GetVolumeInfo(&v))) << c.what;
        EXPECT_TRUE(KSFailed(reader->WalkThroughVolume(&gFilters))) << c.what;
    }
}

// mkfs.fat pads each table of a FAT16 volume of 64 KiB clusters to 128 sectors where
// 25 hold its clusters' entries: such a volume is read, and its tables go out whole,
// the padding as the volume holds it.
TEST(CFSSupportFAT, TablesLongerThanTheirClustersNeedAreTaken)
{
    // Both a padding that makes the 128-sector table mkfs.fat would write and a far longer one are
    // tried.
    for (const uint32_t padding : {103u, 2000u}) {
        SCOPED_TRACE(padding);
        // The third figure gives 128 sectors per cluster. (6,395 + 2) × 2 bytes of entries need 25
        // sectors.
        FatShape shape{16, 6395, 128};
        shape.rootEntries = 2048;
        shape.storedClusters = 4;
        shape.paddedFatSectors = padding;
        MemoryFatVolume volume(shape);
        // The padding follows the one reserved sector and the sectors that hold entries. With
        // padding 103 on a 128-sector table, that is sector 1 + 25 = 26.
        const uint64_t padStart = 1 + (volume.sectorsPerFat - padding);
        // A non-zero byte in the padding shows the table goes out as read, not rebuilt or zeroed.
        volume.image.bytes[padStart * 512 + 7] = 0x5A; // the padding of the first table
        ReaderPtr reader = NewReader();
        ASSERT_EQ(Init(*reader, volume.image), 0ul);
        _KS_VOLUME v{};
        ASSERT_EQ(reader->GetVolumeInfo(&v), 0ul);
        EXPECT_EQ(v.SectorsPerFat, volume.sectorsPerFat);
        EXPECT_EQ(v.SectorsPerCluster, 128u);
        ASSERT_EQ(reader->WalkThroughVolume(&gFilters), 0ul);
        // The writes are cleared so that only those made by WriteSpecialInfo are counted.
        volume.image.writes.clear();
        ASSERT_EQ(reader->WriteSpecialInfo(), 0ul);
        // Every sector of both tables goes out once, as the volume holds it.
        std::vector<int> seen(2 * volume.sectorsPerFat, 0);
        for (const VolumeImage::Write& w : volume.image.writes)
            for (unsigned long i = 0; i < w.count; ++i) {
                const uint64_t sector = w.first + i;
                // Only sectors of the two tables are checked. They run from sector 1 for 2 ×
                // sectorsPerFat sectors.
                if (sector < 1 || sector >= 1 + seen.size())
                    continue;
                ++seen[sector - 1];
                EXPECT_EQ(0, std::memcmp(w.data.data() + i * 512, volume.image.bytes.data() + sector * 512, 512))
                    << sector;
            }
        // Each table sector must have gone out exactly once: none missed and none written twice.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
    }
}

// A FAT16 volume of 5,000 clusters and a fresh reader for each test; the clusters are later read
// as 512 bytes each. Tests shape the image before calling Start.
class SmallFat16 : public ::testing::Test {
protected:
    SmallFat16() : volume_(FatShape{16, 5000}) {}
    unsigned long Start() { return Init(*reader_, volume_.image); }

    MemoryFatVolume volume_;
    ReaderPtr reader_ = NewReader();
};

TEST_F(SmallFat16, GetBitMapCopiesWholeBytesWithinTheBitmap)
{
    // The bitmap should have clusters 10 to 12 and the last cluster, 5001, in use.
    volume_.Chain({10, 11, 12});
    volume_.Chain({5001});
    ASSERT_EQ(Start(), 0ul);
    unsigned char out[700];
    std::memset(out, 0x5A, sizeof out);

    // first counts bits. A start that is not a whole byte, such as 4, is refused and nothing is
    // written.
    unsigned long long first = 4;
    unsigned long count = 16;
    EXPECT_EQ(KSResultKind(reader_->GetBitMap(out, &first, &count)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(out[0], 0x5A);

    // Bit 8 is cluster 10, so the byte covers clusters 10 to 17. Only 10 to 12 are used, which
    // gives 0x07.
    first = 8; // clusters 10 .. 17
    count = 8;
    ASSERT_EQ(reader_->GetBitMap(out, &first, &count), 0ul);
    EXPECT_EQ(out[0], 0x07);
    // Exactly count bits' worth of bytes is copied; the next byte keeps 0x5A.
    EXPECT_EQ(out[1], 0x5A);

    // Of clusters 4994 to 5001, only 5001 is used, so its bit 7 gives 0x80. The count of 100 is
    // lowered to the 8 bits left.
    first = 4992; // the last byte: clusters 4994 .. 5001
    count = 100;
    ASSERT_EQ(reader_->GetBitMap(out, &first, &count), 0ul);
    EXPECT_EQ(count, 8ul);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x5A);

    // A start equal to the bitmap's 5,000 bits is accepted and copies nothing.
    first = 5000;
    count = 100;
    ASSERT_EQ(reader_->GetBitMap(out, &first, &count), 0ul);
    EXPECT_EQ(count, 0ul);

    first = 5008; // past the end: refused, the count is left alone
    count = 100;
    EXPECT_EQ(KSResultKind(reader_->GetBitMap(out, &first, &count)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(count, 100ul);
    first = 0;
    EXPECT_EQ(KSResultKind(reader_->GetBitMap(nullptr, &first, &count)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(KSResultKind(reader_->GetBitMap(out, nullptr, &count)), KS_KIND_BAD_ARGUMENT);
    EXPECT_EQ(KSResultKind(reader_->GetBitMap(out, &first, nullptr)), KS_KIND_BAD_ARGUMENT);
}

// An entry of 0xFFF7, the FAT16 bad-cluster mark, sets the cluster's bit, while the next cluster
// stays free.
TEST_F(SmallFat16, BadClusterMarksCountAsUsed)
{
    volume_.SetFat(20, 0xFFF7);
    ASSERT_EQ(Start(), 0ul);
    EXPECT_TRUE(ClusterBit(*reader_, 20));
    EXPECT_FALSE(ClusterBit(*reader_, 21));
}

// Special information is refused until a walk has run, and nothing is written. A walk with a null
// filters record is enough to allow it.
TEST_F(SmallFat16, SpecialInfoBeforeTheWalkIsRefused)
{
    ASSERT_EQ(Start(), 0ul);
    EXPECT_EQ(KSResultKind(reader_->WriteSpecialInfo()), 0x006ul);
    EXPECT_TRUE(volume_.image.writes.empty());
    ASSERT_EQ(reader_->WalkThroughVolume(nullptr), 0ul);
    EXPECT_EQ(reader_->WriteSpecialInfo(), 0ul);
}

// The page file's entry (attribute 0x20, start 5000, 1,024 bytes) and its two-cluster chain are
// set up. After the walk both clusters are free in the bitmap.
TEST_F(SmallFat16, PageFileInTheLastTwoClustersIsRemoved)
{
    MemoryFatVolume::PutEntry(volume_.RootSlot(0), "PAGEFILESYS", 0x20, 5000, 1024);
    volume_.Chain({5000, 5001});
    ASSERT_EQ(Start(), 0ul);
    ASSERT_EQ(reader_->WalkThroughVolume(nullptr), 0ul);
    EXPECT_FALSE(ClusterBit(*reader_, 5000));
    EXPECT_FALSE(ClusterBit(*reader_, 5001));
}

TEST_F(SmallFat16, OnlyRealRootFilesNamedLikeSystemFilesAreRemoved)
{
    // A directory, a file with a looping chain, and a file under an orphaned long
    // name that spells pagefile.sys: all stay.
    MemoryFatVolume::PutEntry(volume_.RootSlot(0), "PAGEFILESYS", 0x10, 100, 0);
    volume_.Chain({100});
    MemoryFatVolume::PutEntry(volume_.RootSlot(1), "HIBERFILSYS", 0x20, 200, 2048);
    volume_.Chain({200, 201});
    // Cluster 201 points back to 200, so this file's chain loops.
    volume_.SetFat(201, 200);
    // Checksum 0 does not match the entry that follows, so this long name spells pagefile.sys
    // without naming a file.
    MemoryFatVolume::PutLongNamePart(volume_.RootSlot(2), 0x41, 0x00, "pagefile.sys");
    MemoryFatVolume::PutEntry(volume_.RootSlot(3), "KEEP    TXT", 0x20, 300, 512);
    volume_.Chain({300});
    // A long-name entry with sequence number 0, then a real page file under its long name.
    MemoryFatVolume::PutLongNamePart(volume_.RootSlot(4), 0x40, 0x00, "x");
    const char* shortName = "PAGEFI~1SYS";
    // The checksum ties the long name to the short entry after it. The mixed case still names the
    // page file.
    MemoryFatVolume::PutLongNamePart(volume_.RootSlot(5), 0x41, MemoryFatVolume::Checksum(shortName), "PageFile.SYS");
    MemoryFatVolume::PutEntry(volume_.RootSlot(6), shortName, 0x20, 400, 512);
    volume_.Chain({400});
    ASSERT_EQ(Start(), 0ul);
    ASSERT_EQ(reader_->WalkThroughVolume(nullptr), 0ul);
    // Only the file at cluster 400 is freed; the folder, the looping file and KEEP keep their
    // clusters.
    EXPECT_TRUE(ClusterBit(*reader_, 100));
    EXPECT_TRUE(ClusterBit(*reader_, 200));
    EXPECT_TRUE(ClusterBit(*reader_, 201));
    EXPECT_TRUE(ClusterBit(*reader_, 300));
    EXPECT_FALSE(ClusterBit(*reader_, 400));

    ASSERT_EQ(reader_->WriteSpecialInfo(), 0ul);
    std::vector<unsigned char> root;
    for (const VolumeImage::Write& w : volume_.image.writes)
        if (w.first >= volume_.firstDataSector - 32 && w.first < volume_.firstDataSector)
            root.insert(root.end(), w.data.begin(), w.data.end());
    ASSERT_GE(root.size(), 7u * 32);
    // Entries that stay keep their first name byte; slots 5 and 6 are marked 0xE5.
    EXPECT_EQ(root[0 * 32], 'P');
    EXPECT_EQ(root[1 * 32], 'H');
    EXPECT_EQ(root[3 * 32], 'K');
    EXPECT_EQ(root[5 * 32], 0xE5); // the long name goes with its file
    EXPECT_EQ(root[6 * 32], 0xE5);
}

// An entry with the label attribute 0x08 and the page file's name makes the walk fail with its own
// code, rather than being removed.
TEST_F(SmallFat16, VolumeLabelNamedLikeThePageFileIsAnError)
{
    MemoryFatVolume::PutEntry(volume_.RootSlot(0), "PAGEFILESYS", 0x08, 0, 0);
    ASSERT_EQ(Start(), 0ul);
    EXPECT_EQ(reader_->WalkThroughVolume(nullptr), FatResult::SystemFileIsLabel);
}

TEST_F(SmallFat16, CallbackFailuresComeBackUnchanged)
{
    ASSERT_EQ(Start(), 0ul);
    // Reads fail only after the start, so the walk and the check both meet the image's own failure
    // code, which they return as it came.
    volume_.image.failReads = true;
    EXPECT_EQ(reader_->WalkThroughVolume(nullptr), VolumeImage::kReadFailure);
    EXPECT_EQ(reader_->CheckFileSystem(), VolumeImage::kReadFailure);
}

// Makes a chain of nested folders, each in one cluster from cluster 10 on.
void NestFolders(MemoryFatVolume& volume, unsigned depth)
{
    // The root holds a folder at cluster 10. Folder i lies in cluster 10 + i and holds the next
    // folder at 10 + i + 1.
    MemoryFatVolume::PutEntry(volume.RootSlot(0), "DIR        ", 0x10, 10, 0);
    for (unsigned i = 0; i < depth; ++i) {
        const uint32_t cluster = 10 + i;
        volume.Chain({cluster});
        MemoryFatVolume::PutEntry(volume.Cluster(cluster), ".          ", 0x10, cluster, 0);
        // The first folder's ".." points to 0, the root. Every other one points to the cluster
        // before it.
        MemoryFatVolume::PutEntry(volume.Cluster(cluster) + 32, "..         ", 0x10, i == 0 ? 0 : cluster - 1, 0);
        if (i + 1 < depth)
            MemoryFatVolume::PutEntry(volume.Cluster(cluster) + 64, "DIR        ", 0x10, cluster + 1, 0);
    }
}

TEST_F(SmallFat16, DeepTreesAreWalkedUpToALimit)
{
    // 200 levels are walked with one write per folder: 200 writes.
    NestFolders(volume_, 200);
    ASSERT_EQ(Start(), 0ul);
    EXPECT_EQ(reader_->WalkThroughVolume(&gFilters), 0ul);
    EXPECT_EQ(volume_.image.writes.size(), 200u);

    MemoryFatVolume deeper(FatShape{16, 5000});
    // 1,000 levels go past the walk's limit. The walk fails with a kind of the reader's own
    // module.
    NestFolders(deeper, 1000);
    ReaderPtr reader = NewReader();
    ASSERT_EQ(Init(*reader, deeper.image), 0ul);
    const unsigned long rc = reader->WalkThroughVolume(&gFilters);
    EXPECT_EQ(KSResultKind(rc), 0x006ul);
    EXPECT_EQ(KSResultModule(rc), KS_MODULE_FSSUPPORT);
}

struct TreeCase {
    const char* what;
    void (*damage)(MemoryFatVolume&);
    unsigned long result; // exact code, or only a kind when below 0x1000
};

TEST(CFSSupportFATTree, DamagedFolderTreesGiveResultCodes)
{
    // Each case damages a three-deep nest in clusters 10, 11 and 12, then starts the reader and
    // walks.
    const TreeCase cases[] = {
        {"a folder that contains itself",
         [](MemoryFatVolume& v) { MemoryFatVolume::PutEntry(v.Cluster(12) + 64, "LOOP       ", 0x10, 10, 0); }, 0x006},
        {"a folder whose chain runs into its parent",
         [](MemoryFatVolume& v) { v.SetFat(12, 10); }, 0x006},
        {"a folder chain that ends in a free cluster",
         [](MemoryFatVolume& v) { v.SetFat(11, 0); }, FatResult::ChainNotEndedBeforeWalk},
        {"a folder that starts at cluster 0",
         [](MemoryFatVolume& v) { MemoryFatVolume::PutEntry(v.Cluster(11) + 64, "DIR        ", 0x10, 0, 0); },
         FatResult::ChainNotEndedBeforeWalk},
        {"a folder over 2 MiB",
         [](MemoryFatVolume& v) {
             std::vector<uint32_t> chain;
             // 4,200 clusters of 512 bytes are 2,150,400 bytes, just over 2 MiB (2,097,152). The
             // chain from cluster 12 replaces that folder's one-cluster chain.
             for (uint32_t c = 12; c < 12 + 4200; ++c)
                 chain.push_back(c);
             v.Chain(chain);
         },
         0x006},
    };
    for (const TreeCase& c : cases) {
        MemoryFatVolume volume(FatShape{16, 5000});
        NestFolders(volume, 3);
        c.damage(volume);
        ReaderPtr reader = NewReader();
        ASSERT_EQ(Init(*reader, volume.image), 0ul) << c.what;
        const unsigned long rc = reader->WalkThroughVolume(&gFilters);
        // Results below 0x1000 are compared by kind only, as in the boot sector cases.
        if (c.result < 0x1000)
            EXPECT_EQ(KSResultKind(rc), c.result) << c.what;
        else
            EXPECT_EQ(rc, c.result) << c.what;
        // Without a filters record the folders are not entered at all.
        EXPECT_EQ(reader->WalkThroughVolume(nullptr), 0ul) << c.what;
    }
}

TEST(CFSSupportFATTree, Fat32RootChainIsHandedOutAndLeftOutOfTheBitmap)
{
    MemoryFatVolume volume(FatShape{32, 70000});
    // The FAT32 root directory lies in clusters 2, 7 and 9. The hibernation file lies in 20, 21
    // and 30.
    volume.Chain({2, 7, 9});
    MemoryFatVolume::PutEntry(volume.RootSlot(0), "HIBERFILSYS", 0x20, 20, 4096);
    volume.Chain({20, 21, 30});
    ReaderPtr reader = NewReader();
    ASSERT_EQ(Init(*reader, volume.image), 0ul);
    ASSERT_EQ(reader->WalkThroughVolume(nullptr), 0ul);
    // One write goes out for each root cluster, at the data start plus (cluster - 2) sectors: 7 is
    // at +5, 9 is at +7.
    ASSERT_EQ(volume.image.writes.size(), 3u);
    EXPECT_EQ(volume.image.writes[0].first, volume.firstDataSector);
    EXPECT_EQ(volume.image.writes[1].first, volume.firstDataSector + 5);
    EXPECT_EQ(volume.image.writes[2].first, volume.firstDataSector + 7);
    // The hibernation file's entry in the root's first cluster goes out marked 0xE5.
    EXPECT_EQ(volume.image.writes[0].data[0], 0xE5);
    // After the walk, neither the root chain nor the removed file's clusters are in the bitmap.
    for (uint32_t c : {2u, 7u, 9u, 20u, 21u, 30u})
        EXPECT_FALSE(ClusterBit(*reader, c)) << c;
}

} // namespace

TEST(CFSSupportFATTree, Fat32ChainsIgnoreTheReservedTopBitsOfTheirEntries)
{
    // The top four bits of a FAT32 entry are reserved: a chain goes on through the
    // low 28 bits, and freeing a cluster keeps the top four as they were.
    MemoryFatVolume volume(FatShape{32, 70000});
    // The low 28 bits chain 2 → 7 → 9 → end and 20 → 21 → 30 → end. The high four bits are
    // arbitrary.
    volume.SetFat(2, 0xA0000007);
    volume.SetFat(7, 0x50000009);
    volume.SetFat(9, 0x7FFFFFFF);
    MemoryFatVolume::PutEntry(volume.RootSlot(0), "PAGEFILESYS", 0x20, 20, 4096);
    volume.SetFat(20, 0x30000015);
    volume.SetFat(21, 0xC000001E);
    volume.SetFat(30, 0x1FFFFFF8);
    ReaderPtr reader = NewReader();
    ASSERT_EQ(Init(*reader, volume.image), 0ul);
    // Before the walk, the page file's clusters are in use even though their top bits are set.
    for (uint32_t c : {20u, 21u, 30u})
        EXPECT_TRUE(ClusterBit(*reader, c)) << c;
    ASSERT_EQ(reader->WalkThroughVolume(nullptr), 0ul);
    ASSERT_EQ(volume.image.writes.size(), 3u) << "the whole root chain goes out";
    EXPECT_EQ(volume.image.writes[2].first, volume.firstDataSector + 7);
    for (uint32_t c : {2u, 7u, 9u, 20u, 21u, 30u})
        EXPECT_FALSE(ClusterBit(*reader, c)) << c;

    volume.image.writes.clear();
    ASSERT_EQ(reader->WriteSpecialInfo(), 0ul);
    // The first table starts right after the reserved sectors. Entry n lies at byte n × 4 of its
    // first sector.
    const uint64_t fatSector = volume.shape.reservedSectors;
    bool fatSeen = false;
    for (const auto& write : volume.image.writes) {
        // Writes that do not cover the first table sector are skipped.
        if (write.first > fatSector || write.first + write.data.size() / 512 <= fatSector)
            continue;
        fatSeen = true;
        // The write may start before the table sector, so the table's bytes are found at its
        // offset within the write.
        const unsigned char* fat = write.data.data() + (fatSector - write.first) * 512;
        // Freed entries keep their top four bits and have their low 28 bits zeroed: 0x30000015
        // becomes 0x30000000.
        EXPECT_EQ(LoadLE32(fat + 20 * 4), 0x30000000u);
        EXPECT_EQ(LoadLE32(fat + 21 * 4), 0xC0000000u);
        EXPECT_EQ(LoadLE32(fat + 30 * 4), 0x10000000u);
        // The root chain's entries are left exactly as the volume held them.
        EXPECT_EQ(LoadLE32(fat + 2 * 4), 0xA0000007u);
    }
    EXPECT_TRUE(fatSeen);
}
