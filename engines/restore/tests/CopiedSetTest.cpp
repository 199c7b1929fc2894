// A set opened through a copy of its files, with the files it was copied from beside
// it, is read from the copy: the checker and the restore engine's listing and run see
// the copy's damage, and neither a version appended to the original afterwards nor an
// original file of the same number takes the copy's place.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "BackupRunner.h"
#include "IKSCheck.h"
#include "KSImageFormat.h"
#include "KSResult.h"
#include "NewestVersionCheck.h"
#include "RestoreFixture.h"
#include "SetDamage.h"

namespace {

constexpr unsigned long kCopyDamagedKind = 0x00C; // the container: a CRC-64 does not match

void CopiedSetCopy(const std::string& from, const std::string& to)
{
    ASSERT_EQ(0, std::system(("cp '" + from + "' '" + to + "'").c_str()));
}

// Flips every bit of the byte in the middle of a file's data area.
void CopiedSetDamageData(const std::string& file)
{
    FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    unsigned char bytes[KS_IMG_TAIL_SIZE];
    const bool read = fseeko(f, -static_cast<off_t>(sizeof bytes), SEEK_END) == 0 &&
                      std::fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
    std::fclose(f);
    ASSERT_TRUE(read);
    _KS_IMG_TAIL tail;
    KSImgTailFromBytes(bytes, tail);
    ASSERT_TRUE(FlipByte(file, tail.DataStart + tail.DataLength / 2, 0xFF));
}

// The checker's result for the set's newest version; versions: how many it lists.
unsigned long CopiedSetCheck(const std::wstring& path, unsigned long* versions = nullptr, int* prompts = nullptr)
{
    const NewestVersionCheck checked = CheckNewestVersion(path, prompts);
    if (versions != nullptr)
        *versions = checked.versions;
    return checked.result;
}

// The restore engine's listing through path: the versions, and the newest one's volumes.
struct CopiedSetListing {
    unsigned long result = 0;
    std::vector<_KS_VERSION> versions;
    std::vector<_KS_VOLUME> volumes;
};

CopiedSetListing CopiedSetList(IKSRestore* engine, std::wstring path)
{
    CopiedSetListing out;
    unsigned long count = 0;
    if ((out.result = engine->GetImageVersions(nullptr, 0, &count, &path[0])) != 0 || count == 0)
        return out;
    out.versions.resize(count);
    if ((out.result = engine->GetImageVersions(out.versions.data(), count, &count, &path[0])) != 0 ||
        (out.result = engine->SetImgInfo(&out.versions.back(), &path[0])) != 0 ||
        (out.result = engine->GetImgVolumes(nullptr, 0, &count, &out.versions.back())) != 0)
        return out;
    out.volumes.resize(count);
    out.result = engine->GetImgVolumes(out.volumes.data(), count, &count, &out.versions.back());
    return out;
}

RestoreEngine CopiedSetEngine()
{
    void* object = nullptr;
    EXPECT_EQ(0u, KSCreateObjectRt(0, KS_RESTORE_KIND, &object));
    return RestoreEngine(static_cast<IKSRestore*>(object));
}

// "set.RVD" of the FAT16 volume copied to "copy.rvd"; then a second version appended
// to the original ("set1.RVD", the set's newest file), and a block of the copy damaged.
// Through the copy, the set is the copy's one version, and its damage is reported;
// so it is after a version was appended to the copy.
TEST(CopiedSet, ACopyTakenBeforeItsOriginalGrewIsCheckedAndRestoredAsItself)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("copied-set-grown");
    BackupRequest request;
    request.imagePath = Wide(folder + "/set.rvd");
    request.level = 0; // blocks kept as they are: a changed byte fails their CRC-64
    request.partitions = {disk.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    ASSERT_EQ(std::vector<std::string>{"set.RVD"}, FilesIn(folder));
    const std::string original = folder + "/set.RVD";
    const std::string copy = folder + "/copy.rvd";
    CopiedSetCopy(original, copy);
    request.setMode = 1; // appended to the set
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    ASSERT_EQ((std::vector<std::string>{"copy.rvd", "set.RVD", "set1.RVD"}), FilesIn(folder));

    StoredPlace place;
    ASSERT_TRUE(FindVolumeBlock(copy, disk.fat16.start, false, place));
    ASSERT_TRUE(FlipMiddleByte(copy, place));
    const unsigned long damage = FirstBlockFailure(copy, disk.fat16.start);
    ASSERT_EQ(kCopyDamagedKind, KSResultKind(damage)) << std::hex << damage;

    unsigned long versions = 0;
    const unsigned long checked = CopiedSetCheck(Wide(copy), &versions);
    EXPECT_EQ(1u, versions) << "the copy's own version only";
    EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CONTAINER), KSResultModule(checked)) << std::hex << checked;
    EXPECT_EQ(kCopyDamagedKind, KSResultKind(checked)) << std::hex << checked;
    EXPECT_EQ(0u, CopiedSetCheck(Wide(original), &versions)) << "the original is whole";
    EXPECT_EQ(2u, versions);

    RestoreEngine lister = CopiedSetEngine();
    const CopiedSetListing listed = CopiedSetList(lister.get(), Wide(copy));
    ASSERT_EQ(0u, listed.result) << std::hex << listed.result;
    EXPECT_EQ(1u, listed.versions.size()) << "the copy's own version only";
    EXPECT_EQ(1u, listed.volumes.size());
    EXPECT_EQ(2u, CopiedSetList(lister.get(), Wide(original)).versions.size());

    MakeTargetDisk(folder);
    RestoreEngine engine = CopiedSetEngine();
    const RestoreOutcome restored = RunRestore(engine.get(), Wide(copy), {disk.fat16});
    EXPECT_EQ(damage, restored.last.Result) << std::hex << restored.last.Result;

    // A version appended through the copy is the copy's own, named as the copy is.
    // Its older version, which the newer one does not build on, is found among the
    // folder's files: the copy's damaged file, not the original's of that number.
    request.imagePath = Wide(copy);
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    ASSERT_EQ((std::vector<std::string>{"copy.rvd", "copy1.RVD", "set.RVD", "set1.RVD", "target.img"}),
              FilesIn(folder));
    MakeTargetDisk(folder);
    RestoreEngine older = CopiedSetEngine();
    const RestoreOutcome olderRestored = RunRestore(older.get(), Wide(folder + "/copy1.RVD"), {disk.fat16}, L"", false, 0);
    EXPECT_EQ(damage, olderRestored.last.Result) << std::hex << olderRestored.last.Result;
}

// A set split into "SET.RVD", "SET1.RVD" and "SET2.RVD" (three stored copies of the
// FAT32 volume, files of 50 MiB) with a renamed copy "COPY*.RVD" beside it, the copy's
// middle file damaged. Through "COPY2.RVD" every file read is the copy's: the checker
// of a set on a disc finds each file by the name the container gives it, and the
// restore engine asks for a file that is gone by the copy's name.
TEST(CopiedSet, ARenamedCopyOfASplitSetBesideItsOriginalIsReadFromItsOwnFiles)
{
    const BackupDisk& disk = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("copied-set-split");
    // Under "mnt/CD": the checker takes the set for one on a disc, whose files it finds
    // by the names the container makes from the set's file numbers.
    const std::string drive = folder + "/mnt/CD";
    ASSERT_EQ(0, std::system(("mkdir -p '" + drive + "'").c_str()));
    const std::vector<std::string> originals = {"SET.RVD", "SET1.RVD", "SET2.RVD"};
    ASSERT_EQ(originals, BackUpSplitCopies(drive, disk.fat32.index, 3, "SET.RVD"));
    const std::vector<std::string> copies = {"COPY.RVD", "COPY1.RVD", "COPY2.RVD"};
    for (size_t i = 0; i < copies.size(); ++i)
        CopiedSetCopy(drive + "/" + originals[i], drive + "/" + copies[i]);
    CopiedSetDamageData(drive + "/" + copies[1]);

    int prompts = 0;
    const unsigned long checked = CopiedSetCheck(Wide(drive + "/" + copies[2]), nullptr, &prompts);
    EXPECT_EQ(static_cast<unsigned long>(KS_MODULE_CONTAINER), KSResultModule(checked)) << std::hex << checked;
    EXPECT_EQ(kCopyDamagedKind, KSResultKind(checked)) << std::hex << checked;
    EXPECT_EQ(0u, CopiedSetCheck(Wide(drive + "/" + originals[2]), nullptr, &prompts)) << "the original is whole";
    EXPECT_EQ(0, prompts) << "every file is in the drive";

    // The middle file gone from both sets: the restore of the volume that ends in the
    // last file asks for the copy's middle file, by the copy's name.
    ASSERT_EQ(0, std::remove((drive + "/" + copies[1]).c_str()));
    ASSERT_EQ(0, std::rename((drive + "/" + originals[1]).c_str(), (folder + "/" + originals[1]).c_str()));
    RestoreEngine engine = CopiedSetEngine();
    const CopiedSetListing listed = CopiedSetList(engine.get(), Wide(drive + "/" + copies[2]));
    ASSERT_EQ(0u, listed.result) << std::hex << listed.result;
    ASSERT_EQ(3u, listed.volumes.size());
    MakeTargetDisk(folder);
    struct Asked {
        std::vector<std::wstring> names;
    } asked;
    engine->SetCallBack(
        [](void* context, unsigned long message, void* data) -> unsigned long {
            if (message == KS_RESTORE_MSG_FILE && data != nullptr)
                static_cast<Asked*>(context)->names.push_back(static_cast<_KS_RESTORE_REQUEST*>(data)->Text);
            return KS_RESULT(KS_MODULE_CONSOLE, 0x607);
        },
        &asked);
    _KS_VOLUME source = listed.volumes.back();
    _KS_RESTORE_TARGET target = TargetOf(disk.fat32);
    ASSERT_EQ(0u, engine->AddRestore(&source, &target, 0));
    const _KS_PROGRESS_INFO record = ExecuteAndWait(engine.get());
    EXPECT_EQ(0x607u, KSResultKind(record.Result)) << std::hex << record.Result;
    ASSERT_EQ(1u, asked.names.size());
    EXPECT_EQ(L"COPY1.RVD", asked.names[0]);
}

} // namespace
