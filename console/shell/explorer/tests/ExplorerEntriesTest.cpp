// What the explorer lists, decided without a display.
#include "../../env/tests/EnvTestRoot.h"
#include "ExplorerEntries.h"

#include <gtest/gtest.h>

#include <algorithm>

// Each row pairs a name with what IsRvdFile must answer for it. The extension must be exactly the
// last one, so "backup.rvd.txt" fails and "a.b.rvd" passes. A null name must give false, and the
// failure message prints "(null)" in its place.
TEST(ExplorerEntries, IsRvdFileTakesExactlyTheExtension)
{
    struct Case {
        const char* name;
        bool rvd;
    } cases[] = {
        {"backup.rvd", true},   {"backup.RVD", true},   {"Backup.Rvd", true},  {"a.b.rvd", true},
        {".rvd", true},         {"backup.rvdx", false}, {"backup.rv", false},  {"backup", false},
        {"backup.rvd.txt", false}, {"rvd", false},      {"backup.", false},    {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRvdFile(c.name), c.rvd) << (c.name ? c.name : "(null)");
}

// P3 is written as a file, not a folder, so the scan of prefix "P" stops after P2 and never
// reaches P4. The "CD" prefix finds nothing, because numbering starts at 1 and only CD2 exists.
TEST(ExplorerEntries, MountFoldersStopAtTheFirstGap)
{
    EnvTestRoot root;
    for (const char* folder : {"/mnt/P1", "/mnt/P2", "/mnt/P4", "/mnt/CD2"})
        root.MakeFolders(folder);
    root.Write("/mnt/P3", "a file is no volume folder");
    const std::string r = root.Root();
    EXPECT_EQ(ListMountFolders(r + "/mnt/P"), (std::vector<std::string>{r + "/mnt/P1", r + "/mnt/P2"}));
    EXPECT_TRUE(ListMountFolders(r + "/mnt/CD").empty());
}

TEST(ExplorerEntries, LabelsFromTheLists)
{
    EnvTestRoot root;
    const std::string r = root.Root();
    // The P10 line comes before P1's line, and its mount point begins with the text of P1's.
    // MountLabel must therefore match the whole mount point, or P1 would get "[TEN]".
    root.Write("/mnt/volinfo", "/dev/sda10 on " + r + "/mnt/P10 type vfat (ro) [TEN]\n" + "/dev/sda2 on " + r +
                                   "/mnt/P2 type vfat (ro)\n" + "/dev/sda1 on " + r + "/mnt/P1 type vfat (ro) [ONE]\n");
    const std::string list = r + "/mnt/volinfo";
    EXPECT_EQ(MountLabel(list, r + "/mnt/P1"), "[ONE]");
    EXPECT_EQ(MountLabel(list, r + "/mnt/P2"), "[]") << "a line without a label";
    EXPECT_EQ(MountLabel(list, r + "/mnt/P3"), "[]") << "no line";
    // A list file that does not exist falls back to "[]", the same as a missing line.
    EXPECT_EQ(MountLabel(r + "/mnt/none", r + "/mnt/P1"), "[]") << "no list";
}

TEST(ExplorerEntries, FolderRowsWithAndWithoutFiles)
{
    EnvTestRoot root;
    // Of these six files only "a.rvd" and "B.RVD" end in exactly ".rvd". The others test a longer
    // extension, a shorter one, no extension and a foreign one.
    for (const char* name : {"a.rvd", "B.RVD", "c.rvdx", "d.rv", "e", "f.txt"})
        root.Write(std::string("/f/") + name, "x");
    // "empty" has no entries, so its row gets no expander. "full" holds one file, so its row gets
    // one. "sub.rvd" is a folder whose name looks like an image, and it must still count as a
    // folder.
    root.MakeFolders("/f/empty");
    root.Write("/f/full/inner.rvd", "x");
    root.MakeFolders("/f/sub.rvd");
    const std::string folder = root.Root() + "/f";

    // Each row becomes its name plus "/" for a folder and "+" for hasChildren, for example
    // "full/+". The list is then sorted, so the first two comparisons do not depend on the order
    // the rows come back in.
    auto names = [](const std::vector<ExplorerEntry>& entries) {
        std::vector<std::string> out;
        for (const ExplorerEntry& e : entries)
            out.push_back(e.name + (e.folder ? "/" : "") + (e.hasChildren ? "+" : ""));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(ReadExplorerFolder(folder, true)),
              (std::vector<std::string>{"B.RVD", "a.rvd", "empty/", "full/+", "sub.rvd/"}));
    EXPECT_EQ(names(ReadExplorerFolder(folder, false)), (std::vector<std::string>{"empty/", "full/+", "sub.rvd/"}));
    // A folder that does not exist yields no rows rather than an error.
    EXPECT_TRUE(ReadExplorerFolder(folder + "/missing", true).empty());
    // In the order shown: folders, then files, by name whatever their case and
    // whatever order the directory keeps them in.
    std::vector<std::string> shown;
    for (const ExplorerEntry& e : ReadExplorerFolder(folder, true))
        shown.push_back(e.name);
    // Folders come first, then files. "a.rvd" precedes "B.RVD" because case is set aside; plain
    // byte order would put 'B' (0x42) before 'a' (0x61).
    EXPECT_EQ(shown, (std::vector<std::string>{"empty", "full", "sub.rvd", "a.rvd", "B.RVD"}));
    // Each row's fullPath is the folder, a "/" and the row's name.
    for (const ExplorerEntry& e : ReadExplorerFolder(folder, true))
        EXPECT_EQ(e.fullPath, folder + "/" + e.name);
}

// A set's numbered files written in an order the directory keeps: listed by name.
TEST(ExplorerEntries, SetFilesAreListedByName)
{
    EnvTestRoot root;
    // The files are written out of order on purpose. With case folded, "demo.rvd" sorts before
    // "demo1.rvd" because '.' (0x2E) is below '1' (0x31). "demo1.rvd" then lands between
    // "DEMO.RVD" and "DEMO2.RVD", which plain byte order would not give, since it puts every
    // lowercase name after the uppercase ones.
    for (const char* name : {"DEMO3.RVD", "DEMO.RVD", "DAMAGED.RVD", "DEMO2.RVD", "demo1.rvd", "X.RVD"})
        root.Write(std::string("/sets/") + name, "x");
    std::vector<std::string> shown;
    for (const ExplorerEntry& e : ReadExplorerFolder(root.Root() + "/sets", true))
        shown.push_back(e.name);
    EXPECT_EQ(shown, (std::vector<std::string>{"DAMAGED.RVD", "DEMO.RVD", "demo1.rvd", "DEMO2.RVD", "DEMO3.RVD", "X.RVD"}));
}
