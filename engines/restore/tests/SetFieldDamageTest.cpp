// A split set whose records outside its block data were changed after it was
// written, one field at a time: the number of its volume in a file's volume list, the
// raw size or the place of its run index there, the magic or head size of a file's
// copy of the run index, a middle file's head or tail. The restore ends as damage,
// names the file that holds the change and writes nothing onto the target; the
// checker calls the same set damaged, naming the same file; neither asks for a file,
// since every file lies where the set does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BackupDisk.h"
#include "KSImageFormat.h"
#include "KSResult.h"
#include "SetReadOutcome.h"
#include "ThreeFileSet.h"

namespace {

// RunIndexChunk: the first entry of a file's run-index copy that lists an index chunk.
enum class Place { VolumeList, RunIndexCopy, RunIndexChunk, Head, Tail };

struct FieldCase {
    const char* what;
    size_t file;      // 0 first, 1 middle, 2 last
    Place place;
    uint64_t offset;  // within the place
    uint8_t mask;     // 0: the lowest bit from 0x08 up that is set (the value gets smaller)
    bool listed = true; // false: the set's volume list is refused when it is listed
};

uint8_t ReadByte(const std::string& file, uint64_t pos)
{
    unsigned char byte = 0;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (f != nullptr) {
        if (fseeko(f, static_cast<off_t>(pos), SEEK_SET) != 0 || std::fread(&byte, 1, 1, f) != 1)
            ADD_FAILURE() << "cannot read " << file;
        std::fclose(f);
    }
    return byte;
}

uint8_t MaskFor(const FieldCase& c, const std::string& file, uint64_t pos)
{
    if (c.mask != 0)
        return c.mask;
    const uint8_t byte = ReadByte(file, pos);
    for (uint8_t bit = 0x08; bit != 0; bit = static_cast<uint8_t>(bit << 1))
        if ((byte & bit) != 0)
            return bit;
    ADD_FAILURE() << "no bit from 0x08 up is set";
    return 0x08;
}

const ThreeFileSet& PlainSet()
{
    static const ThreeFileSet set = MakeThreeFileSet("set-field-damage", 0, L"");
    return set;
}

uint64_t PlaceStart(const std::string& file, Place place)
{
    uint64_t begin = 0;
    uint32_t stored = 0;
    RunIndexCopy run;
    switch (place) {
    case Place::VolumeList:
        EXPECT_TRUE(FindVolumeList(file, begin, stored));
        return begin;
    case Place::RunIndexCopy:
        EXPECT_TRUE(FindRunIndexCopy(file, run));
        return run.begin;
    case Place::RunIndexChunk: {
        EXPECT_TRUE(FindRunIndexCopy(file, run));
        std::vector<unsigned char> bytes(run.raw);
        FILE* f = std::fopen(file.c_str(), "rb");
        EXPECT_NE(nullptr, f);
        if (f == nullptr)
            return 0;
        const bool read = fseeko(f, static_cast<off_t>(run.begin), SEEK_SET) == 0 &&
                          std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        std::fclose(f);
        for (size_t at = KS_RIND_HEAD_SIZE; read && at + KS_RIND_ENTRY_SIZE <= bytes.size(); at += KS_RIND_ENTRY_SIZE) {
            _KS_RIND_ENTRY entry{};
            KSRindEntryFromBytes(bytes.data() + at, entry);
            if ((entry.Length & KS_RUN_DIRECT) == 0)
                return run.begin + at;
        }
        ADD_FAILURE() << "no index chunk in " << file;
        return 0;
    }
    case Place::Head:
        return 0;
    case Place::Tail:
        for (const SetFileRegion& region : NonDataRegions(file))
            if (region.name == "tail")
                return region.begin;
    }
    return 0;
}

bool NamesFile(const std::wstring& text, const std::string& file)
{
    const std::string name = file.substr(file.rfind('/'));
    return text.find(std::wstring(name.begin(), name.end())) != std::wstring::npos;
}

bool TargetStartIsBlank(const TargetDisk& target)
{
    const std::vector<unsigned char> bytes = target.Fat32Bytes();
    for (size_t i = 0; i < 512; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

TEST(SetFieldDamage, AChangedRecordOfASplitSetIsDamageNamingItsFileToTheRestoreAndTheChecker)
{
    const FieldCase cases[] = {
        {"the volume's number in the first file's volume list", 0, Place::VolumeList,
         offsetof(_KS_VOLUME, VolumeNumber), 0x01},
        {"the volume's number in the middle file's volume list", 1, Place::VolumeList,
         offsetof(_KS_VOLUME, VolumeNumber) + 1, 0x02},
        {"the run index's raw size in the middle file's volume list", 1, Place::VolumeList,
         offsetof(_KS_VOLUME, RunIndexRawSize), 0x04},
        {"the run index's raw size in the first file's volume list", 0, Place::VolumeList,
         offsetof(_KS_VOLUME, RunIndexRawSize) + 1, 0x01},
        {"the run index's place in the last file's volume list, moved back", 2, Place::VolumeList,
         offsetof(_KS_VOLUME, RunIndexOffset), 0},
        {"the run index's place in the last file's volume list, moved back further", 2, Place::VolumeList,
         offsetof(_KS_VOLUME, RunIndexOffset) + 1, 0},
        // Past the data the last file holds: the list itself does not add up.
        {"the run index's place in the last file's volume list, moved on", 2, Place::VolumeList,
         offsetof(_KS_VOLUME, RunIndexOffset) + 3, 0x01, false},
        {"the magic of the last file's run-index copy", 2, Place::RunIndexCopy, 0, 0x01},
        {"the head size of the last file's run-index copy", 2, Place::RunIndexCopy, 4, 0x04},
        {"the head size of the middle file's run-index copy", 1, Place::RunIndexCopy, 4, 0x10},
        {"the place of an index chunk in the first file's run-index copy", 0, Place::RunIndexChunk, 8 + 2, 0x40},
        {"the clusters of an index chunk in the middle file's run-index copy", 1, Place::RunIndexChunk, 4, 0x01},
        {"the middle file's head", 1, Place::Head, 100, 0x01},
        {"the middle file's tail", 1, Place::Tail, 100, 0x01},
        {"the first file's tail", 0, Place::Tail, 172, 0x01},
    };
    const ThreeFileSet& set = PlainSet();
    ASSERT_EQ(3u, set.files.size());
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = set.folder + "/damaged";
        const std::vector<std::string> files = CopyThreeFileSet(set, folder);
        ASSERT_EQ(3u, files.size());
        const std::string& changed = files[c.file];
        const uint64_t pos = PlaceStart(changed, c.place) + c.offset;
        ASSERT_TRUE(FlipBits(changed, pos, MaskFor(c, changed, pos)));
        const TargetDisk target(folder);

        // Chosen by its last file, as the user may: the set lists, and the run meets
        // the change.
        const SetReadOutcome restored = RestoreFat32(files.back(), L"");
        EXPECT_TRUE(IsDamage(restored.result)) << std::hex << restored.result;
        EXPECT_EQ(c.listed, restored.ran) << "the set is listed; its run finds the damage";
        if (c.listed) {
            EXPECT_TRUE(NamesFile(restored.text, changed)) << std::string(restored.text.begin(), restored.text.end());
        }
        EXPECT_EQ(0, restored.requests);
        EXPECT_TRUE(TargetStartIsBlank(target)) << "nothing is written from a set that does not add up";

        const SetReadOutcome checked = CheckNewest(files.back(), L"");
        EXPECT_TRUE(IsDamage(checked.result)) << std::hex << checked.result;
        EXPECT_EQ(c.listed, checked.ran);
        if (c.listed) {
            EXPECT_TRUE(NamesFile(checked.text, changed)) << std::string(checked.text.begin(), checked.text.end());
        }
        EXPECT_EQ(0, checked.requests);
    }
}

} // namespace
