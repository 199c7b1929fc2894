// What the executor answers when an engine's factory failed, when a module it loads
// by name is missing, and what the file-system check module's answer becomes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "COrdwell.h"
#include "IKSCofran.h"
#include "CommandOutput.h"
#include "KSResult.h"
#include "RecordingEngines.h"

namespace {

template <class T>
unsigned long RunRecord(COrdwell& executor, T& record, _KS_CMD_PACKET* reply = nullptr)
{
    _KS_CMD_PACKET* held = reply;
    return executor.Execute(&record.Header, reply != nullptr ? &held : nullptr, 0);
}

TEST(OrdwellMissingParts, CommandsForAMissingEngineAnswerKindFive)
{
    COrdwell executor{OrdwellEngines(), OrdwellModules()};
    uint8_t replyBytes[256] = {};
    for (uint32_t code : {1u, 2u, 10u, 11u, 15u, 20u, 21u, 22u, 25u, 26u, 29u, 30u, 31u, 32u, 36u, 37u, 39u, 40u, 42u,
                          44u, 45u, 46u, 47u, 50u, 54u, 55u}) {
        SCOPED_TRACE(code);
        KS_CMD_MOUNT_REQUEST record{}; // large enough for every payload here
        KSCmdFillHeader(record, code);
        EXPECT_EQ(0x005u, KSResultKind(RunRecord(executor, record, reinterpret_cast<_KS_CMD_PACKET*>(replyBytes))));
        EXPECT_EQ(KS_MODULE_COMMAND, KSResultModule(RunRecord(executor, record, reinterpret_cast<_KS_CMD_PACKET*>(replyBytes))));
    }
}

TEST(OrdwellMissingParts, WithoutTheDeviceManagerNoDiskIsFound)
{
    COrdwell executor{OrdwellEngines(), OrdwellModules()};
    const struct {
        uint32_t code;
        unsigned long result;
    } cases[] = {{48, 0x04107201}, {49, 0x03F07201}, {51, 0x04367201}, {52, 0x04207201},
                 {56, 0x03C87201}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        IManagerItem* item = nullptr;
        KS_CMD_ITEM_REPLY reply{};
        reply.Item = reinterpret_cast<void**>(&item);
        if (c.code == 48) {
            KS_CMD_ADD_PARTITION_REQUEST record{};
            KSCmdFillHeader(record, c.code);
            EXPECT_EQ(c.result, RunRecord(executor, record));
        } else {
            KS_CMD_DISK_RANGE_REQUEST record{};
            KSCmdFillHeader(record, c.code);
            EXPECT_EQ(c.result, RunRecord(executor, record, &reply.Header));
        }
        EXPECT_EQ(nullptr, item);
    }
}

AnsweringTillory g_tillory;
ITilloryModule* OpenAnsweringTillory() { return &g_tillory; }

TEST(OrdwellMissingParts, FileSystemCheckAnswers)
{
    KS_CMD_WORDS_REQUEST record{};
    KSCmdFillHeader(record, TASQUE_CMD_CHECK_FILE_SYSTEM);
    record.Words[0] = 1;
    record.Words[1] = 2048;
    record.Words[2] = 0;
    record.Words[3] = 0;

    COrdwell withoutModule{OrdwellEngines(), OrdwellModules()};
    const unsigned long missing = RunRecord(withoutModule, record);
    EXPECT_EQ(0x001u, KSResultKind(missing));
    EXPECT_EQ(KS_MODULE_COMMAND, KSResultModule(missing));

    OrdwellModules modules;
    modules.openTillory = &OpenAnsweringTillory;
    COrdwell executor{OrdwellEngines(), modules};
    g_tillory.answer = 1;
    EXPECT_EQ(0u, RunRecord(executor, record));
    EXPECT_EQ((std::vector<unsigned long>{1, 2048, 0, 0}), g_tillory.words);
    g_tillory.answer = 0;
    EXPECT_EQ(0x04827652u, RunRecord(executor, record));
}

// A path that is no image file is deleted on its own; a missing path cannot be.
TEST(OrdwellImageSetDeletion, APlainFileIsDeletedAlone)
{
    char folder[] = "/tmp/ordwell-delete-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string plain = std::string(folder) + "/notes.txt";
    const std::string other = std::string(folder) + "/other.txt";
    for (const std::string& f : {plain, other}) {
        std::FILE* out = std::fopen(f.c_str(), "w");
        ASSERT_NE(nullptr, out);
        std::fputs("not an image", out);
        std::fclose(out);
    }
    COrdwell executor{OrdwellEngines(), OrdwellModules()};
    std::wstring wide(plain.begin(), plain.end());
    KS_CMD_POINTER_REQUEST record{};
    KSCmdFillHeader(record, TASQUE_CMD_DELETE_IMAGE_SET);
    record.Pointer = &wide[0];
    EXPECT_EQ(0u, RunRecord(executor, record));
    EXPECT_NE(0, access(plain.c_str(), F_OK));
    EXPECT_EQ(0, access(other.c_str(), F_OK)) << "only the named file goes";
    EXPECT_EQ(0x0231710Du, RunRecord(executor, record)) << "it is gone now";
    record.Pointer = nullptr;
    EXPECT_EQ(0x01F87009u, RunRecord(executor, record));
    std::remove(other.c_str());
    rmdir(folder);
}

// Writes a set of two versions, "VER.RVD" and "VER1.RVD", into folder (ending with
// "/") through the container: one small NTFS-like volume each.
void WriteTwoVersions(const std::string& folder)
{
    void* object = nullptr;
    ASSERT_EQ(0u, KSCreateObjectImg(0x10000, 1, &object));
    std::unique_ptr<IKSCofran, void (*)(IKSCofran*)> image(static_cast<IKSCofran*>(object),
                                                           [](IKSCofran* c) { c->Release(); });
    const std::string firstName = folder + "VER.RVD";
    std::wstring path(firstName.begin(), firstName.end());
    ASSERT_EQ(0u, image->OpenCofran(path.c_str(), KS_OPEN_BACKUP, nullptr, 0));
    for (uint32_t version = 0; version < 2; ++version) {
        if (version == 1) {
            wchar_t next[300];
            ASSERT_EQ(0u, image->GetAvailableCofranName(next, 300));
            path = next;
        }
        ASSERT_EQ(0u, image->BeginBackup(path.c_str(), 0, nullptr, nullptr, 6, 0));
        _KS_VOLUME volume{};
        volume.Magic = KS_VOLUME_MAGIC;
        volume.Size = KS_VOLUME_SIZE;
        volume.SectorsPerCluster = 8;
        volume.FileSystem = KS_FS_NTFS;
        volume.BytesPerSector = 512;
        volume.TotalSectors = 1u << 16;
        volume.UsedSectors = 128;
        volume.BitmapSize = (1u << 13) / 8;
        std::vector<unsigned char> data(16 * 4096);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<unsigned char>(i / 512 + version);
        ASSERT_EQ(0u, image->WriteVolumeInfo(&volume, KS_VOLUME_SIZE));
        ASSERT_EQ(0u, image->WriteData(0, data.data(), 16, 0));
        ASSERT_EQ(0u, image->EndBackup(0));
    }
}

// In a fresh folder: the set of WriteTwoVersions, then the copies the shell command
// copying makes there. Command 57 for the file named ends with 0, the files gone are
// deleted and the files kept have the bytes they had.
void ExpectDeletedBesideCopies(const std::string& copying, const char* namedFile, const std::vector<std::string>& gone,
                               const std::vector<std::string>& kept)
{
    char made[] = "/tmp/ordwell-delete-copy-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(made));
    const std::string folder = std::string(made) + "/";
    WriteTwoVersions(folder);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string at = "cd '" + folder + "' && ";
    ASSERT_EQ("", CommandOutput(at + copying));
    const std::string keptBytes = CommandOutput(at + "sha256sum " + kept[0] + " " + kept[1]);

    COrdwell executor{OrdwellEngines(), OrdwellModules()};
    const std::string namedPath = folder + namedFile;
    std::wstring named(namedPath.begin(), namedPath.end());
    KS_CMD_POINTER_REQUEST record{};
    KSCmdFillHeader(record, TASQUE_CMD_DELETE_IMAGE_SET);
    record.Pointer = &named[0];
    EXPECT_EQ(0u, RunRecord(executor, record));
    for (const std::string& file : gone)
        EXPECT_NE(0, access((folder + file).c_str(), F_OK)) << file << " stays";
    EXPECT_EQ(keptBytes, CommandOutput(at + "sha256sum " + kept[0] + " " + kept[1])) << "the other set";
    CommandOutput("rm -rf '" + folder + "'");
}

// A set of two versions (VER.RVD, VER1.RVD) with byte copies of its files under
// another stem beside them (copy.rvd, COPY1.RVD): the copies carry the same GUID but
// are a set of their own. Deleting either set takes its own two files and leaves the
// other's bytes as they were.
TEST(OrdwellImageSetDeletion, DeletingACopyBesideItsOriginalLeavesTheOriginal)
{
    const struct {
        const char* named;
        std::vector<std::string> gone, kept;
    } cases[] = {
        {"copy.rvd", {"copy.rvd", "COPY1.RVD"}, {"VER.RVD", "VER1.RVD"}},
        {"VER.RVD", {"VER.RVD", "VER1.RVD"}, {"copy.rvd", "COPY1.RVD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        ExpectDeletedBesideCopies("cp VER.RVD copy.rvd && cp VER1.RVD COPY1.RVD", c.named, c.gone, c.kept);
    }
}

// The same set twice in one folder under names that differ in letter case only
// (VER.RVD, VER1.RVD and their copies ver.rvd, ver1.rvd). Deleting either takes
// exactly its own two files, whichever of the pair the folder lists first: the twin's
// bytes stay as they were.
TEST(OrdwellImageSetDeletion, DeletingASetLeavesItsLetterCaseTwin)
{
    const std::string copies = "cp VER.RVD ver.rvd && cp VER1.RVD ver1.rvd";
    // The originals made again after their copies: the folder lists them in the other order.
    const std::string copiesFirst = copies + " && for f in VER.RVD VER1.RVD; do cp $f t && rm $f && mv t $f; done";
    const struct {
        const char* named;
        const std::string* copying;
        std::vector<std::string> gone, kept;
    } cases[] = {
        {"VER.RVD", &copies, {"VER.RVD", "VER1.RVD"}, {"ver.rvd", "ver1.rvd"}},
        {"VER.RVD", &copiesFirst, {"VER.RVD", "VER1.RVD"}, {"ver.rvd", "ver1.rvd"}},
        {"ver.rvd", &copies, {"ver.rvd", "ver1.rvd"}, {"VER.RVD", "VER1.RVD"}},
        {"ver.rvd", &copiesFirst, {"ver.rvd", "ver1.rvd"}, {"VER.RVD", "VER1.RVD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.named) + (c.copying == &copiesFirst ? ", originals made again" : ""));
        ExpectDeletedBesideCopies(*c.copying, c.named, c.gone, c.kept);
    }
}

} // namespace
