// The disk map under Xvfb over the disk-view fixture disks and image set, through the
// real chain: disk map -> Vessmar.mo -> disk enumeration -> command builder and
// executor. Widths come from the widgets' allocations, colours from the screen.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BlockColours.h"
#include "BlockDisplayLabel.h"
#include "CCloneDataBase.h"
#include "CDiskPanel.h"
#include "CImagePanel.h"
#include "DiskHeaderText.h"
#include "LiveDiskShapes.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ICensa.h"
#include "ITasque.h"
#include "ImageRowPlan.h"
#include "PixelSnapshot.h"
#include "ViewsChain.h"
#include "ViewsFixtures.h"
#include "ViewsSetVersions.h"

namespace {

constexpr int kPanelWidth = 640;
constexpr int kMargin = 12;
// The width the bar is given is the panel less the margin on each side and 8 further pixels: 640 -
// 24 - 8 = 608.
constexpr int kRowWidth = kPanelWidth - 2 * kMargin - 8;

// Packs a colour as 0xRRGGBB, the form in which PixelSnapshot::At values are compared.
uint32_t Rgb(const BlockRgb& c)
{
    return (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | static_cast<uint32_t>(c.b);
}

// Copies a container's children into a vector and frees the list; the widgets themselves gain no
// reference.
std::vector<GtkWidget*> Children(GtkWidget* container)
{
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l != nullptr; l = l->next)
        out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

class DiskMapGuiTest : public GuiTest {
protected:
    // The fixture disks are made once for the whole suite and shared by every test; SetUp fails a
    // test when they are incomplete.
    static void SetUpTestSuite()
    {
        GuiTest::SetUpTestSuite();
        disks_ = MakeViewsDisks();
    }
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(disks_.Complete()) << "the disk-view fixtures could not be made";
        ASSERT_TRUE(NameViewsDisks(disks_.DiskList()));
    }
    void TearDown() override
    {
        // A test may leave its last window shown, and it is destroyed here so no window carries
        // over.
        if (window_ != nullptr)
            gtk_widget_destroy(window_);
        window_ = nullptr;
        GuiTest::TearDown();
    }
    void Show(GtkWidget* widget, int width = kPanelWidth)
    {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), width, -1);
        gtk_container_add(GTK_CONTAINER(window_), widget);
        // ShowAndSettle shows the window and lets it settle, so allocations read afterwards are
        // real; an ASSERT here ends only Show, not the calling test.
        ASSERT_TRUE(ShowAndSettle(window_));
    }
    // The blocks of a row: each block's allocation width, and all of them together.
    static void ExpectRowExactlyFilled(const CPanelBady& bar, int width)
    {
        int sum = 0;
        for (const auto& block : bar.Blocks()) {
            const int w = block->GetDevBlock()->allocation.width;
            // Every block is at least 15 pixels wide, and its allocation matches the length the
            // block was planned with.
            EXPECT_GE(w, 15);
            EXPECT_EQ(w, block->GetBlockLength());
            sum += w;
        }
        EXPECT_EQ(sum, width);
    }

    // Shared by all tests of the suite and defined below.
    static ViewsFixtureDisks disks_;
    GtkWidget* window_ = nullptr;
};

ViewsFixtureDisks DiskMapGuiTest::disks_;

} // namespace

TEST_F(DiskMapGuiTest, LiveRowsShowEachFixtureDiskAsTheEnumerationListsIt)
{
    ICensa* censa = CreateCensaObj();
    ASSERT_NE(censa, nullptr);
    const struct {
        int disk;
        const char* wholeDiskName;  // null: every block is its own partition or free space
    } cases[] = {{0, nullptr}, {1, "GPT Disk"}, {2, "Dynamic Disk"}, {3, "Bad Disk"}, {4, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disk);
        CDiskPanel panel;
        // Built with kMargin inside kPanelWidth, so its bar should get kRowWidth.
        panel.InitOneDiskPanel(c.disk, kMargin, kPanelWidth);
        Show(panel.GetDiskPanel());
        const CPanelBady& bar = *panel.Row()->Bady();
        unsigned long long count = 0;
        ASSERT_EQ(censa->GetPartitionCount(c.disk, &count), 0u);
        // A disk whose table lists nothing is shown as one block of the whole disk.
        ASSERT_EQ(bar.Blocks().size(), count > 0 ? count : 1);
        ExpectRowExactlyFilled(bar, kRowWidth);
        _KS_DISK_INFO info;
        std::memset(&info, 0, sizeof(info));
        censa->GetDiskInfo(c.disk, &info);
        // The header shows the disk's index plus 1 and the size the enumeration reports.
        EXPECT_EQ(panel.Row()->Header()->Text(), DiskHeaderText(c.disk + 1, info.TotalSectors));
        for (size_t p = 0; p < bar.Blocks().size(); ++p) {
            SCOPED_TRACE(p);
            const DeviceBlockLook& look = bar.Blocks()[p]->Look();
            if (c.wholeDiskName != nullptr) {
                EXPECT_TRUE(look.wholeDisk);
                EXPECT_EQ(BlockLabel(look), c.wholeDiskName);
            } else {
                EXPECT_FALSE(look.wholeDisk) << "no partition of a sound disk is drawn as a whole disk";
            }
        }
        // Each case gets its own window, and the one shown is destroyed before the next.
        gtk_widget_destroy(window_);
        window_ = nullptr;
    }
}

TEST_F(DiskMapGuiTest, BlocksAndHeaderDrawTheirColoursOnScreen)
{
    CDiskPanel panel;
    panel.InitOneDiskPanel(0, kMargin, kPanelWidth);
    Show(panel.GetDiskPanel());
    int checked = 0;
    for (const auto& block : panel.Row()->Bady()->Blocks()) {
        const DeviceBlockLook& look = block->Look();
        SCOPED_TRACE(BlockLabel(look));
        BlockShades shades;
        // The shades the block's kind should be drawn in.
        ASSERT_TRUE(BlockShadesOf(look.wholeDisk, look.unallocated, static_cast<int>(look.record.FileSystemType),
                                  shades));
        // Labels reach the screen through the text module; ASCII ones as they are.
        const std::string label = BlockLabel(look);
        const bool ascii = std::all_of(label.begin(), label.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            EXPECT_EQ(BlockDisplayLabel(look, 600), label);
        }
        const std::vector<GtkWidget*> parts = Children(block->GetDevBlock());
        // The block has five children, and the first three are the gap, the 5-pixel side bar and
        // the 40-pixel body.
        ASSERT_EQ(parts.size(), 5u);
        PixelSnapshot gap = PixelSnapshot::OfWidget(parts[0]);
        EXPECT_EQ(gap.At(0, 20), Rgb(kBlockGapColour));
        PixelSnapshot bar = PixelSnapshot::OfWidget(parts[1]);
        EXPECT_EQ(bar.Width(), 5);
        // The side bar is light near the top and dark further down, and the body's right edge is
        // the same.
        EXPECT_EQ(bar.At(2, 5), Rgb(shades.light));
        EXPECT_EQ(bar.At(2, 30), Rgb(shades.dark));
        PixelSnapshot body = PixelSnapshot::OfWidget(parts[2]);
        EXPECT_EQ(body.Height(), 40);
        EXPECT_EQ(body.At(body.Width() - 2, 1), Rgb(shades.light));
        EXPECT_EQ(body.At(body.Width() - 2, 38), Rgb(shades.dark));
        // Left of the text, inside the frame: the used bar, free-space grey or white.
        const uint32_t inside = body.At(3, 8);
        if (look.unallocated)
            EXPECT_EQ(inside, Rgb(kBlockUnallocatedFill));
        else if (ShowsUsedBar(look) && body.Width() * look.usedShare - 6 >= 1)
            EXPECT_EQ(inside, Rgb(kBlockUsedFill));
        else
            EXPECT_EQ(inside, 0xFFFFFFu);
        ++checked;
    }
    // Disk 0 must have given at least five blocks to check.
    EXPECT_GE(checked, 5);

    PixelSnapshot header = PixelSnapshot::OfWidget(panel.Row()->Header()->GetHeader());
    // The header is 20 pixels high, with a light bevel on the top and left, a dark one on the
    // right and bottom, and its green between.
    ASSERT_EQ(header.Height(), 20);
    EXPECT_EQ(header.At(header.Width() / 2, 1), 0xA0C951u) << "light line along the top";
    EXPECT_EQ(header.At(1, 18), 0xA0C951u) << "light line along the left";
    EXPECT_EQ(header.At(header.Width() - 1, 10), 0x1E261Au) << "dark line along the right";
    EXPECT_EQ(header.At(header.Width() / 2, 19), 0x1E261Au) << "dark line along the bottom";
    EXPECT_EQ(header.At(header.Width() - 10, 8), 0x669014u) << "the header's green";
}

TEST_F(DiskMapGuiTest, PlannedRowsLayTheTargetDiskOutFromThePlan)
{
    // Disk 0 is the target the visual panel lays the plan on.
    CCloneDataBase::Instance()->SetCloneTargetDisk(0);
    ICensa* censa = CreateCensaObj();
    _KS_DISK_INFO target;
    std::memset(&target, 0, sizeof(target));
    censa->GetDiskInfo(0, &target);
    // The target must reach past the plan's last sector, 100000.
    ASSERT_GT(target.TotalSectors, 100000u);
    auto planned = [](unsigned long long first, unsigned long long last, uint32_t fs, uint32_t type) {
        TagRSPartitionInfo p;
        std::memset(&p, 0, sizeof(p));
        p.addParam.FileSystem = fs;
        p.addParam.FirstSector = first;
        p.addParam.LastSector = last;
        // Each planned entry is a third used.
        p.s64UseSector = static_cast<int64_t>((last - first + 1) / 3);
        p.u32PartitionType = type;
        return p;
    };
    // The entries are 38912, 40960 and 18018 sectors long; the first two touch, and the third
    // starts 63 sectors after the second ends.
    std::vector<TagRSPartitionInfo> parts = {planned(2048, 40959, 1, 0x06), planned(40960, 81919, 3, 0x07),
                                             planned(81983, 100000, 2, 0x0B)};
    CDiskPanel panel;
    // minGap 0 and checkDisk 0: no gap is hidden for its size, and the blocks do not ask the disk.
    panel.InitOneVisualDiskPanel(0, parts, kMargin, kPanelWidth, 0, 0);
    Show(panel.GetDiskPanel());
    const CPanelBady& bar = *panel.Row()->Bady();
    // A leading free block, three partitions (gaps of 0 and 63 get none), the room left.
    ASSERT_EQ(bar.Blocks().size(), 5u);
    const bool free[] = {true, false, false, false, true};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bar.Blocks()[i]->Look().unallocated, free[i]) << i;
    EXPECT_EQ(uint64_t{bar.Blocks()[0]->Look().record.SectorCount}, 2047u);
    // The trailing free block is the disk less 2047 + 38912 + 40960 + 18018 = 99937 sectors, so
    // the 63-sector gap and one sector more land in it.
    EXPECT_EQ(uint64_t{bar.Blocks()[4]->Look().record.SectorCount},
              target.TotalSectors - (2047 + 38912 + 40960 + 18018));
    ExpectRowExactlyFilled(bar, kRowWidth);
    EXPECT_EQ(panel.Row()->Header()->Text(), DiskHeaderText(1, target.TotalSectors));

    // Drawn for the GPT disk, the plan's blocks ask the disk only when told to.
    for (int checkDisk : {0, 1}) {
        SCOPED_TRACE(checkDisk);
        CDiskPanel gpt;
        gpt.InitOneVisualDiskPanel(1, parts, kMargin, kPanelWidth, 0, checkDisk);
        for (const auto& block : gpt.Row()->Bady()->Blocks()) {
            EXPECT_EQ(block->IsDynamic(), checkDisk);
            if (checkDisk != 0) {
                EXPECT_EQ(BlockLabel(block->Look()), "GPT Disk");
            }
        }
    }
}

TEST_F(DiskMapGuiTest, ImageRowsShowTheVersionsDisksWithTheirOwnSizes)
{
    // The set is made from the backup tool's file, and an empty path means it could not be made.
    const std::string set = MakeViewsSet(VIEWS_BACKUP_TOOL_FILE);
    ASSERT_FALSE(set.empty()) << "the disk-view image set could not be made";
    ITasque* command = CreateTasqueObj();
    ASSERT_NE(command, nullptr);
    std::vector<_KS_VERSION> versions = ViewsSetVersions(*command, set);
    // The set holds three versions, and the third is shown.
    ASSERT_EQ(versions.size(), 3u);
    CImagePanel panel;
    // InitImagePanel returns 1 when the version's rows were built.
    ASSERT_EQ(panel.InitImagePanel(command, set.c_str(), &versions[2], 0, kRowWidth), 1);
    Show(panel.GetImagePanel(), kRowWidth);
    ASSERT_EQ(panel.Rows().size(), 2u) << "rows for disks 0 and 2 only";
    // Room for 16 volume records, read again so the header sizes can be recomputed here.
    _KS_VOLUME volumes[16];
    unsigned long volumeCount = 0;
    ASSERT_EQ(command->RestoreGetImgVolumes(volumes, 16, &volumeCount, &versions[2]), 0u);
    const int records = static_cast<int>(volumeCount);
    const struct {
        int disk;
        size_t blocks;
    } rows[] = {{0, 3}, {2, 1}};
    for (size_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(rows[r].disk);
        const COneDiskPanel& row = *panel.Rows()[r];
        EXPECT_EQ(row.Bady()->Blocks().size(), rows[r].blocks);
        ExpectRowExactlyFilled(*row.Bady(), kRowWidth);
        // Never less than the volumes the row shows.
        EXPECT_GE(ImageDiskHeaderSectors(volumes, records, rows[r].disk, ReadLiveDiskShapes(command)),
                  ImageRowSectors(volumes, records, rows[r].disk));
        for (const auto& block : row.Bady()->Blocks()) {
            EXPECT_FALSE(block->Look().unallocated);
            // FileSystemType 0 is FAT12 among the console's kinds, and no volume of the set has
            // it.
            EXPECT_NE(block->Look().record.FileSystemType, 0u) << "no volume of the set is FAT12";
        }
    }
    // The header tells the size of the disk the volumes were backed up from: the live
    // disk 1 still holds its volumes where they were. The third disk is dynamic: its
    // partition records do not show the 16 MB volume, so the header shows where that
    // volume ends, the least the disk had.
    _KS_DISK_INFO first{};
    ASSERT_EQ(command->EnumGetDiskInfo(0, &first), 0u);
    EXPECT_EQ(panel.Rows()[0]->Header()->Text(), DiskHeaderText(1, first.TotalSectors));
    // Disk 2 is shown as Disk 3, since the header number is the index plus 1.
    EXPECT_EQ(panel.Rows()[1]->Header()->Text(), "Disk 3  17.00 MB") << "the end of the 16 MB volume";

    CImagePanel missing;
    // A missing image file gives 0 and no rows.
    EXPECT_EQ(missing.InitImagePanel(command, "/nonexistent/NONE.RVD", &versions[2], 0, kRowWidth), 0);
    EXPECT_TRUE(missing.Rows().empty());
    // A path longer than the panel hands on is cut, never written past its buffer.
    const std::string longPath = "/" + std::string(400, 'x') + ".RVD";
    CImagePanel cut;
    // The 405-character path still gives 0.
    EXPECT_EQ(cut.InitImagePanel(command, longPath.c_str(), &versions[2], 0, kRowWidth), 0);
    command->Release();
}
