// Backs a volume-image file up into an image set the way the backup engine does, and
// reads a set back into a volume image; built for Linux and for Windows, so that a
// set written by one build is read by the other.
//
//   VolumeRoundTrip write fat|ntfs <volume image> <set.rvd>
//   VolumeRoundTrip read <set.rvd> <volume image out>
//
// The volume's reader (Fenlow for FAT, Ferrow for NTFS) describes the volume and marks
// its clusters in use: the set holds the system area (FAT's boot area, tables and
// fixed root) and the used clusters only. Read back, the free clusters are zeros, so
// the copy is the volume's used data byte for byte, the same whichever build wrote
// or read the set.
#include <windows.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IKSCofran.h"
#include "IKSVolume.h"
#include "KSFSSupport.h"
#include "KSResult.h"
#include "KSVolume.h"
#include "VolumeGeometry.h"

namespace {

constexpr unsigned long kSectorBytes = 512;
constexpr unsigned long kClustersPerStep = 64;
constexpr unsigned long kSectorsPerStep = 512;

std::wstring Wide(const char* text)
{
    const size_t length = std::mbstowcs(nullptr, text, 0);
    if (length == static_cast<size_t>(-1))
        return std::wstring();
    std::wstring wide(length, L'\0');
    std::mbstowcs(&wide[0], text, length + 1);
    return wide;
}

int Fail(const char* step, unsigned long rc)
{
    std::fprintf(stderr, "VolumeRoundTrip: %s failed (0x%08lX)\n", step, rc);
    return 1;
}

struct Container {
    IKSCofran* object = nullptr;
    Container()
    {
        void* out = nullptr;
        if (KSCreateObjectImg(0x10000, 1, &out) == 0)
            object = static_cast<IKSCofran*>(out);
    }
    ~Container()
    {
        if (object != nullptr)
            object->Release();
    }
};

// The volume image in memory, as the reader reaches it (512-byte sectors from 0),
// and the set its system area goes to once the set is open.
struct VolumeBytes {
    std::vector<unsigned char> bytes;
    IKSCofran* set = nullptr;
};

unsigned long ReadVolumeSectors(void* context, unsigned long long first, unsigned long count, void* buffer)
{
    const VolumeBytes& volume = *static_cast<const VolumeBytes*>(context);
    const unsigned long long sectors = volume.bytes.size() / kSectorBytes;
    if (first > sectors || count > sectors - first)
        return KS_RESULT(KS_MODULE_FSSUPPORT, KS_KIND_BAD_ARGUMENT);
    std::memcpy(buffer, volume.bytes.data() + first * kSectorBytes, static_cast<size_t>(count) * kSectorBytes);
    return 0;
}

// The reader hands out the system area in the pieces the set stores it in (boot
// area, table copies, fixed root: a mode other than 0), as the backup engine stores
// them. Directory clusters (mode 0) are among the used clusters, stored with them.
unsigned long StoreSystemSectors(void* context, unsigned long long first, unsigned long count, void* buffer,
                                 unsigned long mode)
{
    IKSCofran* set = static_cast<VolumeBytes*>(context)->set;
    if ((mode & KS_VOLUME_WRITE_MODE_MASK) == 0)
        return 0;
    if (set == nullptr || first > 0x7FFFFFFFull)
        return KS_RESULT(KS_MODULE_FSSUPPORT, KS_KIND_BAD_ARGUMENT);
    return set->WriteSector(static_cast<int>(first), buffer, count, 0);
}

// The reader of the kind, attached to the volume; released at the end.
struct Reader {
    IKSFSSupport* object = nullptr;
    explicit Reader(const char* kind)
    {
        void* out = nullptr;
        const bool fat = std::strcmp(kind, "fat") == 0;
        if ((fat ? KSCreateObjectFsFat(1, 4, &out) : KSCreateObjectFsNt(1, 4, &out)) == 0)
            object = static_cast<IKSFSSupport*>(out);
    }
    ~Reader()
    {
        if (object != nullptr)
            object->Release();
    }
};

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr)
        return false;
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    bool read = size > 0;
    if (read) {
        bytes.resize(static_cast<size_t>(size));
        read = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    }
    std::fclose(in);
    return read;
}

bool ClusterUsed(const std::vector<unsigned char>& bitmap, uint64_t cluster)
{
    return ((bitmap[static_cast<size_t>(cluster / 8)] >> (cluster % 8)) & 1) != 0;
}

int Write(const char* kind, const char* volumePath, const char* setPath)
{
    VolumeBytes image;
    if (!ReadWholeFile(volumePath, image.bytes) || image.bytes.size() % kSectorBytes != 0)
        return Fail("reading the volume image (whole 512-byte sectors)", 0);

    Reader reader(kind);
    if (reader.object == nullptr)
        return Fail("making the file-system reader", 0);
    _KS_VOLUME volume;
    std::memset(&volume, 0, sizeof volume);
    unsigned long rc = reader.object->InitFileSystem(ReadVolumeSectors, StoreSystemSectors, &image);
    if (rc == 0)
        rc = reader.object->GetVolumeInfo(&volume);
    // The walk comes first, as in a backup: the FAT reader hands out its fixed root
    // from it, the NTFS reader leaves the paging and hibernation files out.
    if (rc == 0)
        rc = reader.object->WalkThroughVolume(nullptr);
    if (rc != 0)
        return Fail("the reader's look at the volume", rc);
    const uint64_t systemEnd = VolumeGeometry::SystemAreaEnd(volume);
    const uint64_t clusters = VolumeGeometry::ClusterCount(volume);
    if (volume.BytesPerSector != kSectorBytes || volume.TotalSectors * kSectorBytes > image.bytes.size() ||
        volume.BitmapSize < (clusters + 7) / 8)
        return Fail("the reader's volume record", 0);
    std::vector<unsigned char> bitmap(volume.BitmapSize, 0);
    unsigned long long firstBit = 0;
    unsigned long bits = volume.BitmapSize * 8ul;
    if ((rc = reader.object->GetBitMap(bitmap.data(), &firstBit, &bits)) != 0)
        return Fail("the reader's used-cluster bitmap", rc);
    uint64_t used = 0;
    for (uint64_t cluster = 0; cluster < clusters; ++cluster)
        used += ClusterUsed(bitmap, cluster) ? 1 : 0;
    volume.UsedSectors = systemEnd + used * volume.SectorsPerCluster;

    Container c;
    if (c.object == nullptr)
        return Fail("making the container", 0);
    const std::wstring set = Wide(setPath);
    rc = c.object->OpenCofran(set.c_str(), KS_OPEN_BACKUP, nullptr, 0);
    if (rc == 0)
        rc = c.object->BeginBackup(set.c_str(), 0, nullptr, L"round trip", 6, 0);
    if (rc == 0)
        rc = c.object->WriteVolumeInfo(&volume, KS_VOLUME_SIZE);
    // The system area as the reader hands it out, then each run of used clusters.
    image.set = c.object;
    if (rc == 0)
        rc = reader.object->WriteSpecialInfo();
    const uint64_t clusterBytes = uint64_t(volume.SectorsPerCluster) * kSectorBytes;
    for (uint64_t cluster = 0; rc == 0 && cluster < clusters;) {
        if (!ClusterUsed(bitmap, cluster)) {
            ++cluster;
            continue;
        }
        uint64_t count = 1;
        while (cluster + count < clusters && count < kClustersPerStep && ClusterUsed(bitmap, cluster + count))
            ++count;
        const unsigned char* data = image.bytes.data() + (systemEnd * kSectorBytes + cluster * clusterBytes);
        rc = c.object->WriteData(static_cast<unsigned long>(cluster), data, static_cast<unsigned long>(count), ~0ull);
        cluster += count;
    }
    if (rc != 0)
        return Fail("writing the set", rc);
    rc = c.object->EndBackup(0);
    if (rc != 0)
        return Fail("closing the set", rc);
    std::printf("VolumeRoundTrip: %s volume of %llu sectors: stored %llu (%llu of %llu clusters in use)\n", kind,
                static_cast<unsigned long long>(volume.TotalSectors),
                static_cast<unsigned long long>(volume.UsedSectors), static_cast<unsigned long long>(used),
                static_cast<unsigned long long>(clusters));
    return 0;
}

int Read(const char* setPath, const char* volumePath)
{
    Container c;
    if (c.object == nullptr)
        return Fail("making the container", 0);
    const std::wstring set = Wide(setPath);
    unsigned long rc = c.object->OpenCofran(set.c_str(), KS_OPEN_RANDOM, nullptr, 0);
    _KS_IMG_FILE_INFO info;
    if (rc == 0)
        rc = c.object->GetCofranInfo(&info);
    if (rc == 0 && info.VolumeCount != 1)
        return Fail("the set's volume count", info.VolumeCount);
    _KS_VOLUME volume;
    if (rc == 0)
        rc = c.object->GetVolumes(&volume, 1);
    if (rc == 0)
        rc = c.object->OpenVolume(&volume);
    if (rc != 0)
        return Fail("opening the set's volume", rc);
    if (volume.BytesPerSector == 0)
        return Fail("the set's volume record (no sector size)", 0);
    FILE* out = std::fopen(volumePath, "wb");
    if (out == nullptr)
        return Fail("creating the volume image", 0);
    const uint64_t sectors = volume.TotalSectors;
    std::vector<unsigned char> buffer(kSectorsPerStep * volume.BytesPerSector);
    for (uint64_t first = 0; rc == 0 && first < sectors; first += kSectorsPerStep) {
        const unsigned long count = static_cast<unsigned long>(std::min<uint64_t>(sectors - first, kSectorsPerStep));
        unsigned long got = 0;
        rc = c.object->ReadSector(static_cast<long long>(first), buffer.data(), count, &got, 0);
        if (rc == 0 && got != count)
            rc = 0xFFFFFFFF;
        if (rc == 0 && std::fwrite(buffer.data(), volume.BytesPerSector, count, out) != count)
            rc = 0xFFFFFFFE;
    }
    const bool written = std::fclose(out) == 0;
    if (rc != 0 || !written)
        return Fail("reading the volume back", rc);
    c.object->CloseVolume();
    rc = c.object->CloseCofran();
    return rc == 0 ? 0 : Fail("closing the set", rc);
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    if (argc == 5 && std::strcmp(argv[1], "write") == 0 &&
        (std::strcmp(argv[2], "fat") == 0 || std::strcmp(argv[2], "ntfs") == 0))
        return Write(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "read") == 0)
        return Read(argv[2], argv[3]);
    std::fprintf(stderr, "usage: VolumeRoundTrip write fat|ntfs <volume image> <set.rvd>\n"
                         "       VolumeRoundTrip read <set.rvd> <volume image out>\n");
    return 2;
}
