/*
 * Builds a three-file split set for the reader tests and locates the parts of each file that hold
 * no block data. MakeThreeFileSet backs the fixture's FAT32 volume up into one file and reads it
 * back through two readers. A random-access reader supplies the pre-volume sectors and system
 * area, and a sequential one supplies the blocks. Everything is written again through SplitWriter,
 * which ends the current file and continues in the next available name after a third and after two
 * thirds of the blocks. The locating helpers start from the tail at each file's end, which gives
 * the volume list position; the run-index copy is searched for backwards from there.
 */
#include "ThreeFileSet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "IKSCofran.h"
#include "KSImageFormat.h"

namespace {

std::string Narrow(const wchar_t* text)
{
    std::string out;
    // Keeps only the low byte of each wide character, which matches the text only for ASCII paths.
    for (const wchar_t* p = text; *p != 0; ++p)
        out.push_back(static_cast<char>(*p));
    return out;
}

bool ReadAt(const std::string& file, uint64_t pos, void* out, size_t bytes)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return false;
    // A short read counts as failure, so reading past the end of the file gives false.
    const bool read = fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(out, 1, bytes, f) == bytes;
    std::fclose(f);
    return read;
}

bool FileSize(const std::string& file, uint64_t& size)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr)
        return false;
    const bool done = fseeko(f, 0, SEEK_END) == 0;
    // size is 0 when the seek fails.
    size = done ? static_cast<uint64_t>(ftello(f)) : 0;
    std::fclose(f);
    return done;
}

bool TailOf(const std::string& file, _KS_IMG_TAIL& tail, uint64_t& size)
{
    unsigned char bytes[KS_IMG_TAIL_SIZE];
    // A file too short for a head plus a tail is refused before reading, so size minus the tail
    // size cannot wrap.
    if (!FileSize(file, size) || size < KS_IMG_HEAD_SIZE + KS_IMG_TAIL_SIZE ||
        !ReadAt(file, size - KS_IMG_TAIL_SIZE, bytes, sizeof bytes))
        return false;
    KSImgTailFromBytes(bytes, tail);
    return true;
}

using SetObject = std::unique_ptr<IKSCofran, CofranDeleter>;

// The writer side of the copy: the set continued in its next file as the backup
// engine continues a full one.
struct SplitWriter {
    SetObject out;
    std::wstring path;
    // 0, or KS_BEGIN_ENCRYPT when a password is set.
    unsigned long mode = 0;
    // The source's raw filter block; empty when it has none, which passes a null pointer to
    // BeginBackup.
    std::vector<unsigned char> filters;
    std::wstring comment;
    uint32_t level = 0;

    // Opens path and begins its file; an empty password is passed as null with length 0.
    unsigned long Begin(const std::wstring& password)
    {
        void* object = nullptr;
        if (KSCreateObjectImg(1, 1, &object) != 0)
            return ~0ul;
        out.reset(static_cast<IKSCofran*>(object));
        unsigned long rc = out->OpenCofran(path.c_str(), KS_OPEN_BACKUP, password.empty() ? nullptr : password.c_str(),
                                           static_cast<unsigned long>(password.size() * sizeof(wchar_t)));
        return rc != 0 ? rc : Start();
    }
    unsigned long Start()
    {
        // Every file of the set is begun with the same mode, filters, comment and level; only the
        // path changes.
        return out->BeginBackup(path.c_str(), mode,
                                filters.empty() ? nullptr : reinterpret_cast<const _KS_FILTERS_HEAD*>(filters.data()),
                                comment.c_str(), level, 0);
    }
    unsigned long Next()
    {
        // Ends the current file with 1, unlike the final EndBackup(0) in MakeThreeFileSet, and
        // then asks the writer for the next name.
        unsigned long rc = out->EndBackup(1);
        wchar_t name[KS_PATH_CHARS] = {};
        // The current path, cut to leave room for a terminating zero, is copied into the buffer
        // passed to GetAvailableCofranName.
        for (size_t i = 0; i < path.size() && i + 1 < KS_PATH_CHARS; ++i)
            name[i] = path[i];
        if (rc == 0)
            rc = out->GetAvailableCofranName(name, KS_PATH_CHARS);
        if (rc != 0)
            return rc;
        path = name;
        return Start();
    }
};

// The system area of a FAT volume as the FAT reader hands it over: the reserved
// sectors, then each FAT (and a FAT16 root directory) in pieces.
unsigned long CopySystemArea(IKSCofran* in, IKSCofran* out, const _KS_VOLUME& v)
{
    // Areas in sectors: reserved from 0, then all FATs, then the root directory. With 32 reserved
    // sectors, 2 FATs of 1000 sectors and 0 root sectors, they are [0,32), [32,2032) and an empty
    // [2032,2032).
    const uint64_t fats = uint64_t(v.NumberOfFats) * v.SectorsPerFat;
    const uint64_t areas[3][2] = {{0, v.ReservedSectors}, {v.ReservedSectors, fats}, {v.ReservedSectors + fats, v.RootDirSectors}};
    // Room for 2048 sectors, the piece size of the first two areas.
    std::vector<unsigned char> buffer(size_t(2048) * v.BytesPerSector);
    for (size_t a = 0; a < 3; ++a) {
        const uint64_t end = areas[a][0] + areas[a][1];
        // The root directory goes in one piece.
        const uint64_t piece = a == 2 ? areas[a][1] : 2048;
        for (uint64_t sector = areas[a][0]; sector < end;) {
            const unsigned long count = static_cast<unsigned long>(std::min<uint64_t>(piece, end - sector));
            unsigned long read = 0;
            unsigned long rc = in->ReadSector(static_cast<long long>(sector), buffer.data(), count, &read, 0);
            // A short read becomes ~0, so a partial piece is never written.
            if (rc == 0 && read != count)
                rc = ~0ul;
            if (rc == 0)
                rc = out->WriteSector(static_cast<int>(sector), buffer.data(), count, 0);
            if (rc != 0)
                return rc;
            sector += count;
        }
    }
    return 0;
}

} // namespace

ThreeFileSet MakeThreeFileSet(const std::string& name, uint32_t level, const std::wstring& password)
{
    ThreeFileSet set;
    set.password = password;
    set.folder = MakeWorkFolder(name);
    const std::string whole = set.folder + "/whole";
    EXPECT_EQ(0, std::system(("mkdir -p '" + whole + "'").c_str()));
    BackupRequest request;
    request.imagePath = Wide(whole + "/ONE.RVD");
    request.partitions = {BackupDisk::Get().fat32.index};
    request.level = level;
    request.password = password;
    // The one-file backup that the split set is copied from.
    EXPECT_EQ(0u, RunBackup(request).last.Result);
    const std::wstring source = Wide(whole + "/ONE.RVD");

    SetObject random(OpenSet(source, password, KS_OPEN_RANDOM));
    SetObject blocks(OpenSet(source, password, KS_OPEN_SEQUENTIAL));
    // If either reader fails to open, the set comes back with folder and password but no files.
    if (random == nullptr || blocks == nullptr)
        return set;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    _KS_VOLUME volume{};
    SplitWriter writer;
    writer.level = level;
    writer.mode = password.empty() ? 0ul : static_cast<unsigned long>(KS_BEGIN_ENCRYPT);
    EXPECT_EQ(0u, random->GetCofranInfo(&info));
    // The fixture backup holds only the FAT32 volume, so one volume record is read.
    EXPECT_EQ(1u, info.VolumeCount);
    EXPECT_EQ(0u, random->GetVolumes(&volume, 1));
    writer.filters.resize(info.FiltersLength);
    if (!writer.filters.empty()) {
        EXPECT_EQ(0u, random->GetFilters(reinterpret_cast<_KS_FILTERS_HEAD*>(writer.filters.data()), info.FiltersLength));
    }
    // One character more than CommentLength for the terminating zero.
    std::vector<wchar_t> comment(info.CommentLength + 1, 0);
    EXPECT_EQ(0u, random->GetComment(comment.data(), static_cast<unsigned long>(comment.size())));
    writer.comment = comment.data();

    writer.path = Wide(set.folder + "/L0P.RVD");
    set.files.push_back(set.folder + "/L0P.RVD");
    EXPECT_EQ(0u, writer.Begin(password));
    _KS_VOLUME record = volume;
    // The volume record is written before any of its sectors.
    EXPECT_EQ(0u, writer.out->WriteVolumeInfo(&record, KS_VOLUME_SIZE));
    _KS_VOLUME reading = volume;
    EXPECT_EQ(0u, random->OpenVolume(&reading));
    std::vector<unsigned char> pre(size_t(volume.PreVolumeSectors) * volume.BytesPerSector);
    unsigned long read = 0;
    // Pre-volume sectors are read and written at negative sector numbers, counting back from the
    // volume's start.
    EXPECT_EQ(0u, random->ReadSector(-static_cast<long long>(volume.PreVolumeSectors), pre.data(),
                                     volume.PreVolumeSectors, &read, 0));
    EXPECT_EQ(0u, writer.out->WriteSector(-static_cast<int>(volume.PreVolumeSectors), pre.data(),
                                          volume.PreVolumeSectors, 0));
    EXPECT_EQ(0u, CopySystemArea(random.get(), writer.out.get(), volume));
    random->CloseVolume();

    // The blocks, the file continued after a third and after two thirds of them.
    reading = volume;
    EXPECT_EQ(0u, blocks->OpenVolume(&reading));
    std::vector<_KS_BLOCK> list;
    _KS_BLOCK block{};
    // All block records are collected first, so that their count can place the two split points.
    while (blocks->GetNextBlockInfo(&block, 0) == 0)
        list.push_back(block);
    EXPECT_GE(list.size(), 6u);
    std::vector<unsigned char> data(size_t(1023) * volume.SectorsPerCluster * volume.BytesPerSector);
    for (size_t i = 0; i < list.size(); ++i) {
        // With 9 blocks the file is continued before blocks 3 and 6, giving three files of three
        // blocks. The check for at least 6 blocks gives each file at least two.
        if (i == list.size() / 3 || i == 2 * list.size() / 3) {
            EXPECT_EQ(0u, writer.Next());
            // After Next, path is the name the writer chose; names are recorded in file order.
            set.files.push_back(Narrow(writer.path.c_str()));
        }
        EXPECT_EQ(0u, blocks->ReadBlock(&list[i], data.data()));
        EXPECT_EQ(0u, writer.out->WriteData(list[i].FirstCluster, data.data(), KSBlockClusters(list[i]), ~0ull));
    }
    blocks->CloseVolume();
    EXPECT_EQ(0u, writer.out->EndBackup(0));
    writer.out->CloseCofran();
    // The one-file source is removed, leaving only the three split files.
    EXPECT_EQ(0, std::system(("rm -rf '" + whole + "'").c_str()));
    return set;
}

bool FindVolumeList(const std::string& file, uint64_t& begin, uint32_t& stored)
{
    _KS_IMG_TAIL tail{};
    uint64_t size = 0;
    if (!TailOf(file, tail, size))
        return false;
    // Position from KSTailVolumeListPos, stored size from the tail's VolumeListStored.
    begin = KSTailVolumeListPos(tail);
    stored = tail.VolumeListStored;
    return true;
}

bool FindRunIndexCopy(const std::string& file, RunIndexCopy& copy)
{
    uint64_t list = 0;
    uint32_t stored = 0;
    if (!FindVolumeList(file, list, stored))
        return false;
    // The writer ends a file with its volume's run index, then the volume list: the
    // run index is the last "RIND" head before the list whose entries reach it.
    std::vector<unsigned char> before(size_t(std::min<uint64_t>(list, 1u << 20)));
    // At most the last MiB before the list is read; from is its file position, 0 when the list
    // starts within the first MiB.
    const uint64_t from = list - before.size();
    if (!ReadAt(file, from, before.data(), before.size()))
        return false;
    // Scans from the last place a head fits back down to 0, so the head nearest the list wins.
    for (size_t at = before.size() >= KS_RIND_HEAD_SIZE ? before.size() - KS_RIND_HEAD_SIZE : 0;; --at) {
        _KS_RIND_HEAD head{};
        if (at + KS_RIND_HEAD_SIZE <= before.size()) {
            KSRindHeadFromBytes(before.data() + at, head);
            const uint64_t raw = before.size() - at;
            // A match needs the magic, the expected head size, and bytes from the head up to the
            // list that are the head plus whole entries. With head size H and entry size E, raw
            // must be H + k·E.
            if (head.Magic == KS_RIND_MAGIC && head.HeadSize == KS_RIND_HEAD_SIZE &&
                (raw - KS_RIND_HEAD_SIZE) % KS_RIND_ENTRY_SIZE == 0) {
                copy.begin = from + at;
                copy.raw = static_cast<uint32_t>(raw);
                return true;
            }
        }
        // at is unsigned, so the scan ends here rather than going below zero.
        if (at == 0)
            return false;
    }
}

std::vector<SetFileRegion> NonDataRegions(const std::string& file)
{
    std::vector<SetFileRegion> regions;
    _KS_IMG_TAIL tail{};
    uint64_t size = 0;
    RunIndexCopy run;
    // Empty when the tail or the run-index copy cannot be found.
    if (!TailOf(file, tail, size) || !FindRunIndexCopy(file, run))
        return regions;
    const uint64_t list = KSTailVolumeListPos(tail);
    regions.push_back({"head", 0, KS_IMG_HEAD_SIZE});
    // The folder list runs from the end of the head to DataStart.
    regions.push_back({"folder list", KS_IMG_HEAD_SIZE, tail.DataStart});
    regions.push_back({"run-index copy", run.begin, run.begin + run.raw});
    regions.push_back({"volume list", list, list + tail.VolumeListStored});
    regions.push_back({"tail", size - KS_IMG_TAIL_SIZE, size});
    return regions;
}

bool FlipBits(const std::string& file, uint64_t pos, uint8_t mask)
{
    FILE* f = std::fopen(file.c_str(), "r+b");
    if (f == nullptr)
        return false;
    const off_t at = static_cast<off_t>(pos);
    int byte = EOF;
    // Reads the byte, then seeks back to the same place before writing, as a stream needs between
    // a read and a write. A position at or past the end gives false and leaves the file unchanged.
    bool done = fseeko(f, at, SEEK_SET) == 0 && (byte = std::fgetc(f)) != EOF;
    done = done && fseeko(f, at, SEEK_SET) == 0 && std::fputc(byte ^ mask, f) != EOF;
    // fclose runs even when done is false, and a failed close also gives false.
    return std::fclose(f) == 0 && done;
}

std::vector<std::string> CopyThreeFileSet(const ThreeFileSet& set, const std::string& folder)
{
    std::vector<std::string> copies;
    // A single shell command wipes and remakes the folder, then copies each file under its own
    // name; && stops at the first failure.
    std::string command = "rm -rf '" + folder + "' && mkdir -p '" + folder + "'";
    for (const std::string& file : set.files) {
        // The name after the last '/', so the copies keep the set's file names.
        const std::string name = file.substr(file.rfind('/') + 1);
        copies.push_back(folder + "/" + name);
        command += " && cp '" + file + "' '" + copies.back() + "'";
    }
    EXPECT_EQ(0, std::system(command.c_str()));
    return copies;
}
