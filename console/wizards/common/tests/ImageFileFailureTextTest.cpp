#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImageFileFailureText.h"
#include "UnfinishedRun.h"
#include "KSImageFormat.h"

namespace {

const std::string kLibrary = "The data is damaged or not in the expected form.";
const std::string kNeverFinished =
    "The newest file of this image set, DEMO.RVD, was never finished or was cut short: its backup is not listed.";
// What the container says of a file that is no set, what the pages say of a set that
// lists no version, and a read the system refused.
constexpr unsigned long kBadImage = 0x0123300C;
constexpr unsigned long kNoVersion = 0x00455601;
constexpr unsigned long kReadRefused = 0x00231106;

// An image file's head as a backup writes it: its magic, size, format version and sum.
std::string Head()
{
    _KS_IMG_HEAD head{};
    head.Magic = KS_IMG_MAGIC;
    head.HeadSize = KS_IMG_HEAD_SIZE;
    head.Version = KS_IMG_VERSION;
    unsigned char bytes[KS_IMG_HEAD_SIZE];
    KSImgHeadToBytes(head, bytes);
    head.Checksum = KSImgHeadChecksum(bytes);
    KSImgHeadToBytes(head, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The closing record of a file of dataBytes of data behind its head (and an empty
// volume list), with magic as given and a sum that adds up.
std::string Tail(uint32_t dataBytes, uint32_t magic = KS_IMG_MAGIC)
{
    _KS_IMG_TAIL tail{};
    tail.DataStart = KS_IMG_HEAD_SIZE;
    tail.DataLength = dataBytes;
    KSSetTailVolumeListPos(tail, uint64_t(KS_IMG_HEAD_SIZE) + dataBytes);
    tail.Version = KS_IMG_VERSION;
    tail.TailSize = KS_IMG_TAIL_SIZE;
    tail.Magic = magic;
    unsigned char bytes[KS_IMG_TAIL_SIZE];
    KSImgTailToBytes(tail, bytes);
    tail.Checksum = KSImgTailChecksum(bytes);
    KSImgTailToBytes(tail, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// bytes with the one at `at` changed.
std::string Changed(std::string bytes, size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

// A file of these bytes in a fresh folder; its path.
std::string FileOf(const std::string& name, const std::string& bytes)
{
    char folder[] = "/tmp/image-failure-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return std::string();
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return std::string();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

TEST(ImageFileFailureText, TheFileItselfTellsWhatIsWrongWithIt)
{
    const std::string data(4096, 'd');
    const std::string whole = Head() + data + Tail(data.size());
    const std::string damaged = "The image file DEMO1.RVD is damaged: its data failed the image's own checks (a block "
                                "or a record of it is not as it was written).";
    const struct Case {
        const char* what;
        std::string name, bytes;
        ImageFileShape shape;
        std::string text; // of a file whose data is not a set's
    } cases[] = {
        {"an empty file", "X.RVD", "", ImageFileShape::Empty, "The file X.RVD is empty: it is not an image set."},
        {"a text file", "NOTES.RVD", "hello, this is no image", ImageFileShape::NotAnImage,
         "The file NOTES.RVD is not an image set: it does not begin as an image file does."},
        {"three bytes of a head", "H.RVD", "IMG", ImageFileShape::NotAnImage,
         "The file H.RVD is not an image set: it does not begin as an image file does."},
        {"a head cut inside", "DEMO.RVD", Head().substr(0, 100), ImageFileShape::CutShort, kNeverFinished},
        {"a set cut before its tail", "DEMO.RVD", whole.substr(0, whole.size() - 100), ImageFileShape::CutShort,
         kNeverFinished},
        // Finished, then damaged at its ends: never taken for a file cut short.
        {"a tail whose magic was changed and its sum made to add up", "DEMO1.RVD",
         Head() + data + Tail(data.size(), KS_IMG_MAGIC - 1), ImageFileShape::Damaged, damaged},
        {"one byte of the tail changed", "DEMO1.RVD", Changed(whole, whole.size() - KS_IMG_TAIL_SIZE + 152),
         ImageFileShape::Damaged, damaged},
        {"one byte of the head changed", "DEMO1.RVD", Changed(whole, 40), ImageFileShape::Damaged, damaged},
        // Whole around its data: the data inside is damaged.
        {"a whole file", "DEMO.RVD", whole, ImageFileShape::Whole,
         "The image file DEMO.RVD is damaged: its data failed the image's own checks (a block or a record of it is "
         "not as it was written)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = FileOf(c.name, c.bytes);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(c.shape, ReadImageFileShape(path));
        const std::string text = ImageFileFailureText(path, kBadImage, kLibrary);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(std::string::npos, text.find("drive letter"));
        // A set that lists no version: what the file's shape shows, else the library's words.
        EXPECT_EQ(c.shape == ImageFileShape::Whole ? kLibrary : c.text,
                  ImageFileFailureText(path, kNoVersion, kLibrary));
        // Another failure (a read refused, a wrong password) is the engine's to tell.
        EXPECT_EQ(kLibrary, ImageFileFailureText(path, kReadRefused, kLibrary));
        unlink(path.c_str());
    }
    EXPECT_EQ(ImageFileShape::Unreadable, ReadImageFileShape("/tmp/image-failure-none/NONE.RVD"));
    EXPECT_EQ(kLibrary, ImageFileFailureText("/tmp/image-failure-none/NONE.RVD", kBadImage, kLibrary));
}

// Damage in a file the check read: the damage in words and the file's name (not its
// folder), whatever the path; codes that name no damage keep their own text.
TEST(ImageFileFailureText, DamageIsNamedWithTheFileItIsIn)
{
    const struct {
        unsigned long code;
        std::string text;
    } cases[] = {
        {0x0123300C, "The image file SET2.RVD is damaged: its data failed the image's own checks (a block or a "
                     "record of it is not as it was written)."},
        {0x00A31064, "The image file SET2.RVD is damaged: a block of it could not be unpacked."},
        {0x0110E60B, "The image file SET2.RVD is damaged: the clusters stored for a volume do not agree with the "
                     "volume's map of used clusters."},
        {0x0560E06A, "The version checked is whole. The newest file of this image set, SET2.RVD, was never "
                     "finished or was cut short: its backup is not listed. Back up again to replace it; the earlier "
                     "versions can be restored."},
        {kReadRefused, ""},
        {0x00051059, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, DamagedImageFileText("/mnt/P1/backups/SET2.RVD", c.code));
    }
}

// A newest file that a backup never finished, or that was cut short, is one state
// with one text wherever it is said: the check's result naming the files after the
// version checked, the box of the file chosen itself, and the sentence of the image
// page and the restore log (UnfinishedRunText).
TEST(ImageFileFailureText, AFileNeverFinishedOrCutShortIsSaidInOneTextEverywhere)
{
    const std::string data(4096, 'd');
    const std::string whole = Head() + data + Tail(data.size());
    const std::string cut = FileOf("APP1.RVD", whole.substr(0, whole.size() - 1000));
    ASSERT_FALSE(cut.empty());
    const std::string folder = cut.substr(0, cut.rfind('/') + 1);
    const auto file = [](const std::string& path) {
        UnfinishedRunFile f;
        f.path.assign(path.begin(), path.end());
        return f;
    };
    const struct {
        const char* what;
        std::string named; // as the checker's result names them
        std::vector<UnfinishedRunFile> files;
    } cases[] = {
        {"one file", cut, {file(cut)}},
        {"two files", folder + "APP1.RVD; " + folder + "APP2.RVD", {file(cut), file(folder + "APP2.RVD")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sentence = UnfinishedRunText(c.files, "");
        ASSERT_NE(std::string::npos, sentence.find("never finished or w")) << sentence;
        EXPECT_EQ("The version checked is whole. " + sentence +
                      " Back up again to replace it; the earlier versions can be restored.",
                  DamagedImageFileText(c.named, 0x0560E06A));
        const std::string page = UnfinishedRunText(c.files, " below");
        EXPECT_EQ(sentence.substr(0, sentence.size() - 1), page.substr(0, sentence.size() - 1)) << page;
    }
    EXPECT_EQ(UnfinishedRunText({file(cut)}, ""), ImageFileFailureText(cut, kBadImage, kLibrary))
        << "the file chosen itself";
    unlink(cut.c_str());
}

} // namespace
