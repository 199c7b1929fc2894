// The device list over the fixture disks through the real chain (disk map, device
// manager module, disk enumeration, command builder and executor): the store against
// sfdisk and blkid, real clicks and the space key, the drawing read back from the
// screen, and a rescan after a partition is deleted.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CDeviceList.h"
#include "CommandOutput.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "PixelSnapshot.h"
#include "RecoveryEnv.h"
#include "common/ICommonModule.h"
#include "ViewsChain.h"
#include "diskviews/ViewsFixtures.h"

namespace {

// Holds one store row with its columns flattened into plain values. disk tells a disk row from a
// partition row; the numbers come from the integer columns.
struct Row {
    bool disk;
    std::string title, partition, type, size, used, unused, status, priLog;
    int diskNumber, partNumber, checked, height;
};

// Walks each top-level disk row and then its children, so the vector holds every disk row followed
// by its partition rows in store order. Only these two levels are read.
std::vector<Row> StoreRows(GtkTreeModel* model)
{
    std::vector<Row> rows;
    auto read = [&](GtkTreeIter* it) {
        // gtk_tree_model_get hands back newly allocated copies of the eight string columns. They
        // are copied into the Row and freed below; a column with no text becomes an empty string.
        gchar* t[9] = {};
        Row r{};
        gboolean isDisk = FALSE;
        // The column/pointer pairs end with -1, as gtk_tree_model_get requires. The integer
        // columns are written straight into the Row's fields.
        gtk_tree_model_get(model, it, CDeviceList::COL_TITLE, &t[0], CDeviceList::COL_PARTITION, &t[1],
                           CDeviceList::COL_TYPE, &t[2], CDeviceList::COL_SIZE, &t[3], CDeviceList::COL_USED, &t[4],
                           CDeviceList::COL_UNUSED, &t[5], CDeviceList::COL_STATUS, &t[6], CDeviceList::COL_PRILOG,
                           &t[7], CDeviceList::COL_IS_DISK, &isDisk, CDeviceList::COL_DISK, &r.diskNumber,
                           CDeviceList::COL_PART, &r.partNumber, CDeviceList::COL_CHECKED, &r.checked,
                           CDeviceList::COL_HEIGHT, &r.height, -1);
        // Pointers to the Row's strings in the same order as t, so one loop can copy and free each
        // fetched text.
        std::string* fields[8] = {&r.title, &r.partition, &r.type, &r.size, &r.used, &r.unused, &r.status, &r.priLog};
        for (int i = 0; i < 8; ++i) {
            *fields[i] = t[i] != nullptr ? t[i] : "";
            g_free(t[i]);
        }
        r.disk = isDisk != FALSE;
        rows.push_back(r);
    };
    GtkTreeIter root;
    // root is reused as the cursor: each turn reads one disk row and then every child under it.
    for (bool more = gtk_tree_model_get_iter_first(model, &root); more; more = gtk_tree_model_iter_next(model, &root)) {
        read(&root);
        GtkTreeIter child;
        for (bool has = gtk_tree_model_iter_children(model, &child, &root); has;
             has = gtk_tree_model_iter_next(model, &child))
            read(&child);
    }
    return rows;
}

// Picks out the partition rows whose disk number matches, keeping store order. Disk rows are
// skipped even when their number matches.
std::vector<Row> ChildrenOf(const std::vector<Row>& rows, int disk)
{
    std::vector<Row> out;
    for (const Row& r : rows)
        if (!r.disk && r.diskNumber == disk)
            out.push_back(r);
    return out;
}

// One partition as sfdisk reports it: number is the digits at the end of its node name, start and
// size are in sectors, type is the hex MBR id, and bootable is taken from sfdisk's flag.
struct TableEntry {
    int number;
    uint64_t start, size;
    unsigned type;
    bool bootable;
};

// sfdisk --json's partitions, extended containers left out.
std::vector<TableEntry> SfdiskEntries(const std::string& disk)
{
    const std::string json = CommandOutput("sfdisk --json '" + disk + "'");
    std::vector<TableEntry> entries;
    // The lazy node prefix lets (\d+) take the trailing digits, so "disk1.img5" gives 5. The
    // pattern expects sfdisk to write node, start, size and type in that order; group 5 is set
    // only when "bootable": true follows.
    const std::regex entry(
        R"re("node":\s*"[^"]*?(\d+)",\s*"start":\s*(\d+),\s*"size":\s*(\d+),\s*"type":\s*"([0-9a-f]+)"(,\s*"bootable":\s*true)?)re");
    for (std::sregex_iterator it(json.begin(), json.end(), entry), end; it != end; ++it) {
        const unsigned type = static_cast<unsigned>(std::stoul((*it)[4], nullptr, 16));
        // 0x05, 0x0F and 0x85 are the MBR extended-container types; their own entries are not
        // listed as partitions.
        if (type == 0x05 || type == 0x0F || type == 0x85)
            continue;
        entries.push_back({std::stoi((*it)[1]), std::stoull((*it)[2]), std::stoull((*it)[3]), type, (*it)[5].matched});
    }
    return entries;
}

// The extended container's first and last sector from sfdisk --json; 0, 0 when none.
std::pair<uint64_t, uint64_t> SfdiskExtended(const std::string& disk)
{
    const std::string json = CommandOutput("sfdisk --json '" + disk + "'");
    // Finds the first entry whose type is exactly 5, f or 85; the quotes in the pattern keep "f"
    // from matching a longer id.
    const std::regex entry(R"re("start":\s*(\d+),\s*"size":\s*(\d+),\s*"type":\s*"(5|f|85)")re");
    std::smatch m;
    if (!std::regex_search(json, m, entry))
        return {0, 0};
    // The last sector is inclusive. For example, start 100000 and size 200000 give (100000,
    // 299999).
    return {std::stoull(m[1]), std::stoull(m[1]) + std::stoull(m[2]) - 1};
}

// Probes the raw image at a byte offset (-p with -O start*512) and prints only the named tag's
// value. Trailing newlines are dropped so the result compares directly with store text.
std::string Blkid(const std::string& disk, uint64_t start, const char* tag)
{
    std::string value = CommandOutput("blkid -p -O " + std::to_string(start * 512) + " -o value -s " + tag + " '" +
                                      disk + "'");
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// Used sectors of a FAT volume as fsck.fat counts them: the sectors before the data
// area and every cluster in use. 0 when fsck.fat says nothing of them.
uint64_t FsckFatUsedSectors(const std::string& disk, uint64_t start, uint64_t size, const std::string& scratch)
{
    // Copies just the partition's sectors into a scratch file, so fsck.fat (-n, read-only) reports
    // on that volume alone.
    const std::string volume = scratch + "/volume.fat";
    CommandOutput("dd if='" + disk + "' of='" + volume + "' bs=512 skip=" + std::to_string(start) +
                  " count=" + std::to_string(size) + " status=none");
    const std::string report = CommandOutput("fsck.fat -n -v '" + volume + "' 2>&1");
    std::smatch data, cluster, used;
    // All three facts must be found in the report: the data area's first sector, bytes per
    // cluster, and used/total clusters. If any one is missing the result is 0.
    if (!std::regex_search(report, data, std::regex(R"(Data area starts at byte \d+ \(sector (\d+)\))")) ||
        !std::regex_search(report, cluster, std::regex(R"((\d+) bytes per cluster)")) ||
        !std::regex_search(report, used, std::regex(R"((\d+)/\d+ clusters)")))
        return 0;
    // Clusters are turned into 512-byte sectors. For example, data at sector 1000, 4096 bytes per
    // cluster (8 sectors) and 250 clusters in use give 1000 + 250*8 = 3000.
    return std::stoull(data[1]) + std::stoull(used[1]) * (std::stoull(cluster[1]) / 512);
}

// Maps blkid's TYPE to the list's type text. ntfs becomes "NTFS" and vfat becomes blkid's VERSION.
// Any other type gets a "?" prefix, so it can never equal a list type.
std::string TypeTextOf(const std::string& disk, uint64_t start)
{
    const std::string type = Blkid(disk, start, "TYPE");
    if (type == "ntfs")
        return "NTFS";
    if (type == "vfat")
        return Blkid(disk, start, "VERSION");
    return "?" + type;
}

// Builds the fixture disk images, registers them as the disk map and opens a tasque for each test.
// A fatal ASSERT here stops the test before its body runs.
class DeviceListGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        disks_ = MakeViewsDisks();
        ASSERT_TRUE(disks_.Complete());
        ASSERT_TRUE(NameViewsDisks(disks_.DiskList()));
        tasque_ = NewViewsTasque();
        ASSERT_NE(nullptr, tasque_);
    }
    void TearDown() override
    {
        // window_ is set only by Show, so tests that never show the list have nothing to destroy.
        if (window_ != nullptr)
            gtk_widget_destroy(window_);
        GuiTest::TearDown();
    }
    void Show(CDeviceList& list)
    {
        // The list's outer widget goes into a 720x560 window, which is shown and waited on until
        // drawing settles.
        window_ = WindowWith(list.GetDeviceListWidgetInterface(), 720, 560);
        ASSERT_TRUE(ShowAndSettle(window_));
    }
    ViewsFixtureDisks disks_;
    ViewsTasque tasque_;
    GtkWidget* window_ = nullptr;
};

TEST_F(DeviceListGuiTest, StoreHoldsWhatSfdiskAndBlkidSay)
{
    // With no check box and no free space, the store should hold exactly the table's partitions.
    CDeviceList list(false, false, false);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    const std::vector<Row> rows = StoreRows(gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetDeviceListWidget())));

    std::vector<std::string> titles;
    for (const Row& r : rows)
        if (r.disk) {
            titles.push_back(r.title);
            // Disk rows are 30 pixels high and carry -1 as their partition number; partition rows
            // are checked below to be 16 high.
            EXPECT_EQ(30, r.height);
            EXPECT_EQ(-1, r.partNumber);
        }
    // The five fixture disks are numbered from 0 in the store but titled from "Disk 1".
    EXPECT_EQ((std::vector<std::string>{"Disk 1", "Disk 2", "Disk 3", "Disk 4", "Disk 5"}), titles);

    // The MBR disk: one row per partition in table order, free stretches left out.
    const std::vector<TableEntry> table = SfdiskEntries(disks_.mbr);
    const std::vector<Row> mbr = ChildrenOf(rows, 0);
    const std::string scratch = ViewsScratch("device-list-store");
    ASSERT_FALSE(scratch.empty());
    // After the extended container is dropped, the MBR table has four entries. They must match the
    // disk-0 rows one to one and in order.
    ASSERT_EQ(4u, table.size());
    ASSERT_EQ(table.size(), mbr.size());
    int primaries = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const TableEntry& t = table[i];
        const Row& r = mbr[i];
        SCOPED_TRACE("partition " + std::to_string(t.number));
        EXPECT_EQ(TypeTextOf(disks_.mbr, t.start), r.type);
        EXPECT_EQ(GetFileSizeString(static_cast<long long>(t.size) * 512), r.size);
        EXPECT_EQ(t.bootable ? "Active" : "None", r.status);
        // On MBR, table numbers 1 to 4 are the primary slots and 5 upward are logical.
        EXPECT_EQ(t.number <= 4 ? "Primary" : "Logical", r.priLog);
        primaries += t.number <= 4 ? 1 : 0;
        EXPECT_EQ(16, r.height);
        __PARTITION_INFO_CMD record;
        std::memset(&record, 0, sizeof record);
        // The lookup uses the row's own partition number, i.e. its enumeration index, not sfdisk's
        // number.
        list.FindPartitionData(0, static_cast<uint8_t>(r.partNumber), record);
        // The record's 64-bit fields are packed: read them by value.
        const uint64_t start = record.StartSector, used = record.UsedSectors;
        const int marked = record.DynamicDisk;
        EXPECT_EQ(t.start, start);
        // 0 here shows that a matching entry overwrote the marker FindDevicePartition sets first.
        EXPECT_EQ(0, marked);
        // Used and unused come from the file-system readers' count of used sectors.
        EXPECT_GT(used, 0u);
        // A volume that reads as empty (0) or full (size) would hide a wrong count, so both ends
        // are excluded.
        EXPECT_LT(used, t.size);
        EXPECT_EQ(GetFileSizeString(static_cast<long long>(used) * 512), r.used);
        // Unused is formatted from size minus used, in the same way as SizeTexts.
        EXPECT_EQ(GetFileSizeString(static_cast<long long>(t.size - used) * 512), r.unused);
        // rfind with position 0 is a prefix test; only FAT volumes are cross-checked against
        // fsck.fat.
        if (r.type.rfind("FAT", 0) == 0) {
            const uint64_t peer = FsckFatUsedSectors(disks_.mbr, t.start, t.size, scratch);
            EXPECT_EQ(peer, used) << "fsck.fat's count";
            EXPECT_EQ(GetFileSizeString(static_cast<long long>(peer) * 512), r.used);
        }
    }
    // The bad disk's two entries are primaries too.
    for (const TableEntry& t : SfdiskEntries(disks_.bad))
        primaries += t.number <= 4 ? 1 : 0;
    // The count spans every disk, so the bad disk's primaries are added to the MBR disk's.
    EXPECT_EQ(primaries, list.GetPrimaryPartitionNumber());
    // The label checks below depend on this module opening.
    ASSERT_NE(nullptr, OpenModuleT<ICommonModule>("Common")) << "the text module beside the test (run by full path)";
    // Labels as blkid reads them; the FAT32 label's code-page bytes shown as UTF-8.
    EXPECT_EQ("*: " + Blkid(disks_.mbr, table[0].start, "LABEL"), mbr[0].partition);
    EXPECT_EQ("*: VIEWSNTFS", mbr[1].partition);
    EXPECT_EQ("*: DATEN-\xC3\x84\xC3\x96", mbr[2].partition);
    // blkid returns the label's raw bytes here, so the store is compared with fixed text instead
    // of blkid's output.
    EXPECT_EQ("DATEN-\x8E\x99", Blkid(disks_.mbr, table[2].start, "LABEL"));
    EXPECT_EQ("*: LOGIC16", mbr[3].partition);

    // GPT and dynamic disks: one row for the whole disk.
    struct Whole {
        int disk;
        const char* type;
        const std::string& path;
    };
    // Each Whole holds a reference to a path stored in disks_, which outlives the loop.
    for (const Whole& w : {Whole{1, "GPT", disks_.gpt}, Whole{2, "Dynamic", disks_.dynamic}}) {
        SCOPED_TRACE(w.type);
        const std::vector<Row> only = ChildrenOf(rows, w.disk);
        ASSERT_EQ(1u, only.size());
        EXPECT_EQ("Local Disk", only[0].partition);
        EXPECT_EQ(w.type, only[0].type);
        // The expected size comes from the image's byte size. The row's size is TotalSectors times
        // 512, so the two agree only for an image that is a whole number of sectors.
        const long long bytes = std::stoll(CommandOutput("stat -c %s '" + w.path + "'"));
        EXPECT_EQ(GetFileSizeString(bytes), only[0].size);
        EXPECT_EQ(only[0].size, only[0].used);
        // "0Kb" is the fixed unused text of a whole-disk row, unlike the "0.00 KB" that SizeTexts
        // writes.
        EXPECT_EQ("0Kb", only[0].unused);
        EXPECT_EQ("None", only[0].status);
        EXPECT_EQ("Primary", only[0].priLog);
        // No partition entry of its own: the record comes back marked.
        __PARTITION_INFO_CMD record;
        std::memset(&record, 0, sizeof record);
        // Whole-disk rows add no partition entry during enumeration, so nothing matches disk 1 or
        // 2.
        list.FindPartitionData(static_cast<uint64_t>(w.disk), 0, record);
        const int marked = record.DynamicDisk;
        const uint64_t sectors = record.SectorCount;
        EXPECT_EQ(1, marked);
        // SectorCount stays at the 0 from the memset because no record was copied in.
        EXPECT_EQ(0u, sectors);
    }
    // The empty disk lists no partition while free space is not shown.
    EXPECT_TRUE(ChildrenOf(rows, 4).empty());
}

TEST_F(DeviceListGuiTest, FreeSpaceIsListedOnlyWhenAskedFor)
{
    // This fill includes unallocated rows.
    CDeviceList list(false, true, false);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    const std::vector<Row> rows = StoreRows(gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetDeviceListWidget())));
    const std::vector<Row> mbr = ChildrenOf(rows, 0);
    const std::pair<uint64_t, uint64_t> extended = SfdiskExtended(disks_.mbr);
    // The fixture MBR disk must have an extended container, or the inside/outside split below
    // means nothing.
    ASSERT_NE(0u, extended.second);
    int free = 0, inside = 0;
    for (const Row& r : mbr)
        if (r.type == "Unallocated") {
            ++free;
            EXPECT_EQ("*", r.partition);
            EXPECT_EQ("None", r.status);
            // Where a partition made there goes: a logical one inside the extended
            // partition, a primary one elsewhere.
            __PARTITION_INFO_CMD record;
            std::memset(&record, 0, sizeof record);
            list.FindPartitionData(0, static_cast<uint8_t>(r.partNumber), record);
            const uint64_t start = record.StartSector;
            // Both bounds are inclusive, since SfdiskExtended returns the container's last sector.
            const bool within = extended.first <= start && start <= extended.second;
            inside += within ? 1 : 0;
            EXPECT_EQ(within ? "Logical" : "Primary", r.priLog) << "free space at " << start;
        }
    // Between the primaries, before the first logical, after the last logical and at
    // the disk's end at least.
    EXPECT_GE(free, 4);
    EXPECT_GE(inside, 1);
    EXPECT_GE(free - inside, 1);
    // Leaving out the free rows must leave exactly the four partitions seen in the table.
    EXPECT_EQ(4u, mbr.size() - free);
    const std::vector<Row> empty = ChildrenOf(rows, 4);
    ASSERT_FALSE(empty.empty());
    EXPECT_EQ("Unallocated", empty[0].type);
    // Disk 4 has no table, so its first row is free space that takes a primary partition.
    EXPECT_EQ("Primary", empty[0].priLog) << "a blank disk";
}

TEST_F(DeviceListGuiTest, ClicksAndSpaceCheckPartitionsAndTheirDisk)
{
    CDeviceList list(true, false, false);
    list.SetHaveCheckBox(1);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    Show(list);
    GtkWidget* view = list.GetDeviceListWidget();
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    // Reads the check column at a "disk" or "disk:child" path string.
    auto checked = [&](const char* path) {
        GtkTreeIter it;
        EXPECT_TRUE(gtk_tree_model_get_iter_from_string(model, &it, path)) << path;
        int c = 0;
        gtk_tree_model_get(model, &it, CDeviceList::COL_CHECKED, &c, -1);
        return c != 0;
    };
    // Seven marks in this order: disk 0, its four partitions, disk 1, and disk 1's single row.
    auto marks = [&]() {
        std::string s;
        for (const char* p : {"0", "0:0", "0:1", "0:2", "0:3", "1", "1:0"})
            s += checked(p) ? '1' : '0';
        return s;
    };

    ClickTreeRow(view, "0:1");
    // The third mark is partition 0:1. Checking one partition leaves its disk unchecked.
    EXPECT_EQ("0010000", marks());
    ClickTreeRow(view, "0:0");
    ClickTreeRow(view, "0:2");
    EXPECT_EQ("0111000", marks());
    ClickTreeRow(view, "0:3"); // the last unchecked partition checks the disk
    EXPECT_EQ("1111100", marks());
    uint16_t part = 0, disk = 0;
    // A zero return means a row is selected; the clicked partition lies on disk 0.
    ASSERT_EQ(0u, list.GetCurrentSelectDevice(part, disk));
    EXPECT_EQ(0, disk);

    // Space toggles the selected row: the partition clicked last.
    TapTreeKey(view, GDK_space);
    // Space on the selected row 0:3 unchecks it, and its disk loses its mark with it.
    EXPECT_EQ("0111000", marks());
    TapTreeKey(view, GDK_space);
    EXPECT_EQ("1111100", marks());

    // The disk row hands its state to every partition; other disks stay as they are.
    ClickTreeRow(view, "1:0");
    // Clicking 1:0 checks disk 1's only partition and so disk 1 itself. Clicking the checked
    // disk-0 row then clears all four of its partitions.
    ClickTreeRow(view, "0");
    EXPECT_EQ("0000011", marks());
    ASSERT_EQ(0u, list.GetCurrentSelectDevice(part, disk));
    // 0xFFFF is the partition number given back while a disk row is the current selection.
    EXPECT_EQ(0xFFFF, part);

    // Only disk 1's partition 0 is still checked. Index 0 returns its position and 1; index 1 is
    // past the end and returns 0.
    EXPECT_EQ(1, list.GetSelectParttNum());
    uint16_t d = 9, p = 9;
    EXPECT_EQ(1, list.GetTheSelectParttPos(0, d, p));
    EXPECT_EQ(1, d);
    EXPECT_EQ(0, p);
    EXPECT_EQ(0, list.GetTheSelectParttPos(1, d, p));

    // Other keys are swallowed: Return neither toggles nor activates.
    TapTreeKey(view, GDK_Return);
    EXPECT_EQ("0000011", marks());
}

// Counts how often the list reports a row change.
struct RowChangeCounter : ITargetPartitionList {
    void DeviceListRowChangedCallBack() override { ++calls; }
    int calls = 0;
};

// Where a row lies in the tree view's own coordinates.
GdkRectangle RowArea(GtkWidget* view, const char* path, int column)
{
    // Takes the cell's background area in bin-window coordinates and converts it to widget
    // coordinates. The snapshot covers the whole widget, header included.
    GtkTreePath* p = gtk_tree_path_new_from_string(path);
    GdkRectangle area{0, 0, 0, 0};
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(view), p, gtk_tree_view_get_column(GTK_TREE_VIEW(view), column),
                                      &area);
    gtk_tree_path_free(p);
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), area.x, area.y, &area.x, &area.y);
    return area;
}

// Packs a colour as 0xRRGGBB. For example, Rgb(49, 106, 197) gives 0x316AC5.
uint32_t Rgb(int r, int g, int b)
{
    return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

TEST_F(DeviceListGuiTest, RowsAreDrawnWithTheirSwatchesAndNoLogicalPartitionIsBad)
{
    CDeviceList list(true, false, true);
    list.SetHaveCheckBox(1);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    RowChangeCounter counter;
    list.SetRowChangedCallBack(&counter);
    Show(list);
    GtkWidget* view = list.GetDeviceListWidget();
    ClickTreeRow(view, "0:3");
    // A click on a partition row must raise the row-changed callback at least once.
    EXPECT_GE(counter.calls, 1);
    gtk_widget_queue_draw(view);
    // The redraw is queued and given time to finish before the pixels are read.
    gui_wait::Settle(80);

    PixelSnapshot shot = PixelSnapshot::OfWidget(view);
    ASSERT_TRUE(shot.Valid());
    struct Swatch {
        const char* path;
        uint32_t colour;
        const char* what;
    };
    // Rows of the same file system share a colour. The GPT and dynamic rows, which have no record,
    // get the same pale swatch.
    const Swatch swatches[] = {
        {"0:0", Rgb(0, 182, 80), "FAT16 primary"},
        {"0:1", Rgb(115, 0, 203), "NTFS primary"},
        {"0:2", Rgb(0, 143, 222), "FAT32 logical, not bad"},
        {"0:3", Rgb(0, 182, 80), "FAT16 logical, not bad"},
        {"1:0", Rgb(255, 255, 128), "the GPT disk's row has no record"},
        {"2:0", Rgb(255, 255, 128), "nor has the dynamic disk's"},
    };
    for (const Swatch& s : swatches) {
        const GdkRectangle type = RowArea(view, s.path, 1);
        ASSERT_GE(type.height, 12) << s.path;
        // Centres the sample inside the swatch. A 16-pixel row gives inner 3, so the swatch is
        // read at (x+7, y+8) and its black outline corner at (x+3, y+4).
        const int inner = (type.height - 10) / 2;
        EXPECT_EQ(s.colour, shot.At(type.x + 4 + inner, type.y + 5 + inner)) << s.what;
        EXPECT_EQ(Rgb(0, 0, 0), shot.At(type.x + 3, type.y + 4)) << s.what;
    }
    // The selected row is filled with the selection colour, the others white.
    const GdkRectangle selected = RowArea(view, "0:3", 4);
    EXPECT_EQ(Rgb(49, 106, 197), shot.At(selected.x + 3, selected.y + 1));
    const GdkRectangle plain = RowArea(view, "0:2", 4);
    EXPECT_EQ(Rgb(255, 255, 255), shot.At(plain.x + 3, plain.y + 1));
    // The header cells are drawn by the list.
    const GdkRectangle first = RowArea(view, "0", 0);
    // y=4 lies in the header above every row; x is offset 100 into the first column.
    EXPECT_EQ(Rgb(235, 234, 219), shot.At(first.x + 100, 4));
    // The snapshot is saved where the build's artifacts directory points, for looking at by eye.
    std::string artifacts = RVD_ARTIFACTS_DIR;
    CommandOutput("mkdir -p '" + artifacts + "'");
    shot.SaveForInspection((artifacts + "/device-list.png").c_str());
}

// Every text of every partition row is drawn whole: its cell keeps a margin free of
// text at its right end ("Unallocated" beside its swatch, the labels after the check
// picture), where a cut text would run into the cell's edge.
TEST_F(DeviceListGuiTest, EveryRowTextFitsItsCell)
{
    // Free space is shown too, so "Unallocated" texts and their swatches are checked as well.
    CDeviceList list(true, true, false);
    list.SetHaveCheckBox(1);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    Show(list);
    GtkWidget* view = list.GetDeviceListWidget();
    gtk_widget_queue_draw(view);
    gui_wait::Settle(80);
    PixelSnapshot shot = PixelSnapshot::OfWidget(view);
    ASSERT_TRUE(shot.Valid());
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    GList* columnList = gtk_tree_view_get_columns(GTK_TREE_VIEW(view));
    const int columns = static_cast<int>(g_list_length(columnList));
    g_list_free(columnList);
    int cells = 0;
    GtkTreeIter disk;
    for (bool d = gtk_tree_model_get_iter_first(model, &disk); d; d = gtk_tree_model_iter_next(model, &disk)) {
        GtkTreeIter row;
        for (bool r = gtk_tree_model_iter_children(model, &row, &disk); r; r = gtk_tree_model_iter_next(model, &row)) {
            gchar* path = gtk_tree_model_get_string_from_iter(model, &row);
            // Every column but the last is checked.
            for (int c = 0; c + 1 < columns; ++c) {
                const GdkRectangle cell = RowArea(view, path, c);
                int textAtEdge = 0;
                // Scans a 4-pixel-wide strip at the cell's right end, 2 pixels in from the top and
                // bottom. A pixel counts as text when all three channels are below 0x80.
                for (int y = cell.y + 2; y < cell.y + cell.height - 2; ++y)
                    for (int x = cell.x + cell.width - 4; x < cell.x + cell.width; ++x) {
                        const uint32_t p = shot.At(x, y);
                        textAtEdge += ((p >> 16 & 0xFF) < 0x80 && (p >> 8 & 0xFF) < 0x80 && (p & 0xFF) < 0x80) ? 1 : 0;
                    }
                EXPECT_EQ(textAtEdge, 0) << "row " << path << " column " << c;
                ++cells;
            }
            g_free(path);
        }
    }
    // More than 20 cells checked proves the loop ran over a filled list.
    EXPECT_GT(cells, 20);
    std::string artifacts = RVD_ARTIFACTS_DIR;
    CommandOutput("mkdir -p '" + artifacts + "'");
    shot.SaveForInspection((artifacts + "/device-list-texts.png").c_str());
}

TEST_F(DeviceListGuiTest, RescanAfterADeletedPartitionKeepsNoStaleRecord)
{
    // The test works on a copy so that deleting a partition leaves the shared fixture image
    // unchanged.
    const std::string folder = ViewsScratch("device-list-rescan");
    ASSERT_FALSE(folder.empty());
    const std::string copy = folder + "/disk.img";
    // Any output, including cp's errors folded in by 2>&1, fails the copy.
    ASSERT_EQ("", CommandOutput("cp --sparse=always '" + disks_.mbr + "' '" + copy + "' 2>&1"));
    // The copy is the only name in the map, so it is disk 0.
    ASSERT_TRUE(NameViewsDisks({copy}));
    ViewsTasque tasque = NewViewsTasque();
    CDeviceList list(false, false, false);
    list.SetTasque(tasque.get());
    list.InitDeviceList();
    std::vector<Row> rows = ChildrenOf(StoreRows(gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetDeviceListWidget()))), 0);
    ASSERT_EQ(4u, rows.size());
    const uint8_t logical = static_cast<uint8_t>(rows[3].partNumber);
    __PARTITION_INFO_CMD record;
    std::memset(&record, 0, sizeof record);
    list.FindPartitionData(0, logical, record);
    uint64_t start = record.StartSector;
    // The last row's partition must sit at the fixture's expected start before the delete.
    ASSERT_EQ(151552u, start);
    EXPECT_EQ(2, list.GetPrimaryPartitionNumber());

    int status = 0;
    // Deletes table entry 6 straight in the image file, without asking the kernel to reread. The
    // test expects this to be the partition row 3 stood for.
    CommandOutput("sfdisk --quiet --no-reread --no-tell-kernel --delete '" + copy + "' 6 2>&1", &status);
    ASSERT_EQ(0, status);
    ASSERT_TRUE(NameViewsDisks({copy}));
    // The same list and tasque fill again over the renamed disk.
    list.InitDeviceList();
    rows = ChildrenOf(StoreRows(gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetDeviceListWidget()))), 0);
    EXPECT_EQ(3u, rows.size());
    std::memset(&record, 0, sizeof record);
    list.FindPartitionData(0, logical, record);
    start = record.StartSector;
    const int marked = record.DynamicDisk;
    // A zero start and the marker both show that FindDevicePartition found no entry for the old
    // number; the first fill's entries were not kept.
    EXPECT_EQ(0u, start) << "the deleted partition's record is still answered";
    EXPECT_EQ(1, marked);
    // The count stays 2 rather than 4, because each fill counts afresh.
    EXPECT_EQ(2, list.GetPrimaryPartitionNumber()) << "the primaries of both fills are counted";
}

TEST_F(DeviceListGuiTest, AGoneDiskImageListsNothingAndTheNextDiskKeepsItsNumber)
{
    const std::string folder = ViewsScratch("device-list-gone");
    ASSERT_FALSE(folder.empty());
    const std::string copy = folder + "/disk.img";
    ASSERT_EQ("", CommandOutput("cp --sparse=always '" + disks_.mbr + "' '" + copy + "' 2>&1"));
    // The first name points to a file that is never created. Its disk-info call fails, so
    // enumeration skips disk 0 and the copy stays disk 1.
    ASSERT_TRUE(NameViewsDisks({folder + "/gone.img", copy}));
    ViewsTasque tasque = NewViewsTasque();
    CDeviceList list(false, false, false);
    list.SetTasque(tasque.get());
    list.InitDeviceList();
    const std::vector<Row> rows = StoreRows(gtk_tree_view_get_model(GTK_TREE_VIEW(list.GetDeviceListWidget())));
    EXPECT_TRUE(ChildrenOf(rows, 0).empty()) << "disk 0 is not there";
    // It is not offered at all: no row stands for it, not even an empty disk's.
    std::vector<std::string> diskTitles;
    for (const Row& r : rows)
        if (r.disk) {
            diskTitles.push_back(r.title);
            // The only disk row is disk 1, titled from its number plus one.
            EXPECT_EQ(1, r.diskNumber) << r.title;
        }
    EXPECT_EQ(std::vector<std::string>{"Disk 2"}, diskTitles);
    const std::vector<Row> present = ChildrenOf(rows, 1);
    ASSERT_EQ(4u, present.size()) << "the image after it is disk 1, as named";
    __PARTITION_INFO_CMD record;
    std::memset(&record, 0, sizeof record);
    list.FindPartitionData(1, static_cast<uint8_t>(present[3].partNumber), record);
    const uint64_t start = record.StartSector;
    // The same start as in the rescan test, as this disk is the same image copy.
    EXPECT_EQ(151552u, start);
    // Restores the fixture disk map for the tests that follow.
    ASSERT_TRUE(NameViewsDisks(disks_.DiskList()));
}

TEST_F(DeviceListGuiTest, NothingSelectedIsAnsweredWithItsCode)
{
    CDeviceList list(false, false, false);
    list.SetTasque(tasque_.get());
    list.InitDeviceList();
    uint16_t part = 7, disk = 7;
    // With nothing selected, the call returns this code and leaves part as it was given.
    EXPECT_EQ(0x056D1208ul, list.GetCurrentSelectDevice(part, disk));
    EXPECT_EQ(7, part);
    // No partition is checked, so the count of checked partitions is 0.
    EXPECT_EQ(0, list.GetSelectParttNum());
}

} // namespace
