/*
 * Checks the plain text helpers the image pages use. The extension checks accept `.rvd` in any
 * letter case and nothing longer or shorter. The comment strip adds a two-space indent, cuts a
 * long comment by its script and keeps the whole comment as the tooltip. The date and size line
 * prints KB or MB with two decimals, and the short name takes the last path part.
 */
#include <gtest/gtest.h>

#include "ImageFileTexts.h"

TEST(ImageFileTextsTest, OnlyAFourCharacterRvdExtensionNamesAnImage)
{
    // Each row gives a path, whether it names an image, and whether it has any extension at all.
    struct Case {
        const char* path;
        bool image;
        bool anyExtension;
    };
    // The dot in "P1.d" alone is enough for HasAnyExtension, and ".rvd" with nothing before it
    // still counts as an image.
    const Case cases[] = {
        {"/mnt/P1/set.rvd", true, true},   {"/mnt/P1/SET.RVD", true, true},  {"/mnt/P1/a.Rvd", true, true},
        {"/mnt/P1/set.rvdx", false, true}, {"/mnt/P1/set.rv", false, true},  {"/mnt/P1/set.txt", false, true},
        {"/mnt/P1/set", false, false},     {"/mnt/P1.d/set", false, true},   {".rvd", true, true},
    };
    for (const Case& c : cases) {
        // Streaming the path names the row that failed.
        EXPECT_EQ(HasImageExtension(c.path), c.image) << c.path;
        EXPECT_EQ(HasAnyExtension(c.path), c.anyExtension) << c.path;
    }
}

TEST(ImageFileTextsTest, CommentStripCutsLongCommentsByTheirScript)
{
    EXPECT_EQ(MakeCommentStrip("").text, "  No comments.");
    EXPECT_EQ(MakeCommentStrip("").tooltip, "  No comments.");
    const std::string ascii49(49, 'c');
    // ASCII keeps 48 characters: 49 become 48 plus "...", and exactly 48 are left whole.
    EXPECT_EQ(MakeCommentStrip(ascii49).text, "  " + std::string(48, 'c') + "...");
    EXPECT_EQ(MakeCommentStrip(ascii49).tooltip, ascii49);
    EXPECT_EQ(MakeCommentStrip(std::string(48, 'c')).text, "  " + std::string(48, 'c'));
    // One non-ASCII character: cut after 30 characters, never inside one.
    std::string mixed = "\xC3\xA9";
    // Forty two-byte characters (80 bytes); the expected text keeps 30 whole ones, that is 60
    // bytes.
    for (int i = 0; i < 39; ++i)
        mixed += "\xC3\xA9";
    const CommentStrip strip = MakeCommentStrip(mixed);
    std::string expected;
    for (int i = 0; i < 30; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(strip.text, "  " + expected + "...");
}

TEST(ImageFileTextsTest, SizeAndNames)
{
    // One way to print a size on both image pages: the demo set's 139,899 bytes are
    // "136.62 KB" (the restore page said "0.13MB").
    EXPECT_EQ(ImageDateSizeLine("01-02-2026 10:00:00", 139899), " Date:01-02-2026 10:00:00   Size:136.62 KB");
    // 3 × 1048576 bytes reach the MB unit; a negative size drops the Size part entirely.
    EXPECT_EQ(ImageDateSizeLine("01-02-2026 10:00:00", 3 * 1048576), " Date:01-02-2026 10:00:00   Size:3.00 MB");
    EXPECT_EQ(ImageDateSizeLine("01-02-2026 10:00:00", 0), " Date:01-02-2026 10:00:00   Size:0.00 KB");
    EXPECT_EQ(ImageDateSizeLine("01-02-2026 10:00:00", -1), " Date:01-02-2026 10:00:00");
    EXPECT_EQ(ImageShortName("/mnt/P1/x/set.rvd"), "set.rvd");
    EXPECT_EQ(ImageShortName("set.rvd"), "");
}
