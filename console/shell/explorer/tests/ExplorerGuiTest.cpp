// The explorer on screen over a hand-made environment root: real keys and clicks, the
// tree store read back.
#include "../../env/tests/EnvTestRoot.h"
#include "../../env/tests/RecordingEnvCommandRunner.h"
#include "CExploreCtrl.h"
#include "CExploreCtrlDlg.h"
#include "ExplorerTree.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ModalDialogAnswerer.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

using namespace explorer_tree;

namespace {

// Each test gets a fresh environment root. P1 holds images and a subfolder, P2 is empty, P4 lies
// past a gap, and CD1 holds a disc with nested folders. Two list files give the volume and disc
// labels. runner_ collects the commands the explorer starts, so tests can check them.
class ExplorerGuiTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        const std::string r = root_.Root();
        // P1's line carries a label and P2's has none, so the two volume rows show "[IMAGES]" and
        // "[]".
        root_.Write("/mnt/volinfo", "/dev/sda1 on " + r + "/mnt/P1 type vfat (ro) [IMAGES]\n" + "/dev/sda2 on " + r +
                                        "/mnt/P2 type vfat (ro)\n");
        root_.Write("/mnt/volcdrominfo", "/dev/sr0 " + r + "/mnt/CD1 [OLD DISC]\n");
        // Only "backup.RVD" of these counts as an image file, so expanding "images" lists it and
        // the "sub" folder and nothing else.
        for (const char* name : {"backup.RVD", "backup.rv", "backup", "old.rvdx"})
            root_.Write(std::string("/mnt/P1/images/") + name, "x");
        root_.Write("/mnt/P1/images/sub/inner.rvd", "x");
        root_.MakeFolders("/mnt/P2");
        // P4 exists but P3 does not, so P4 must never appear among the volumes.
        root_.Write("/mnt/P4/stray.rvd", "x");
        root_.Write("/mnt/CD1/folder/deeper/disc.rvd", "x");
    }

    // A window around the explorer, shown and focused.
    GtkWidget* Show(CExploreCtrl& explorer)
    {
        // InitCtrl runs first, so the pane widget exists before it is put into the window.
        explorer.InitCtrl();
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 300, 400);
        gtk_container_add(GTK_CONTAINER(window), explorer.GetDeviceListInterf());
        EXPECT_TRUE(ShowAndSettle(window));
        gui_events::Focus(window);
        gtk_widget_grab_focus(explorer.GetTreeView());
        gui_wait::Settle();
        return window;
    }

    // The explorer in a pane as narrow as the wizards' (180 pixels), the folders given
    // opened one after the other with the right arrow key; null when one does not open.
    GtkWidget* ShowInNarrowPane(CExploreCtrl& explorer, std::initializer_list<std::string> folders)
    {
        explorer.InitCtrl();
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* pane = explorer.GetDeviceListInterf();
        // A 180-pixel wide pane reproduces the narrow wizard layout that the name-width tests
        // check.
        gtk_widget_set_size_request(pane, 180, 300);
        gtk_container_add(GTK_CONTAINER(window), pane);
        EXPECT_TRUE(ShowAndSettle(window));
        gui_events::Focus(window);
        gtk_widget_grab_focus(explorer.GetTreeView());
        // Each folder is opened in turn, so each one must already be visible from opening the one
        // before. The right arrow is sent only after a selection succeeds, and the folder must
        // then report as expanded within the wait.
        for (const std::string& folder : folders) {
            const bool selected = SelectRow(explorer, folder);
            gui_wait::Settle();
            if (selected)
                gui_events::TapKey(GDK_Right);
            // On failure the window is destroyed here, since callers return at their ASSERT on a
            // null window and would otherwise leak it.
            if (!selected || !gui_wait::Until([&] { return IsExpanded(explorer, folder); })) {
                ADD_FAILURE() << folder << " does not open";
                gtk_widget_destroy(window);
                return nullptr;
            }
        }
        // A longer settle lets the column and the scroll bars take their final sizes before they
        // are measured.
        gui_wait::Settle(200);
        return window;
    }

    std::string P(const std::string& inside) const { return root_.Root() + inside; }

    EnvTestRoot root_;
    RecordingEnvCommandRunner runner_;
};

// Counts the keys the explorer lets through to the view.
gboolean CountKey(GtkWidget*, GdkEventKey*, gpointer count)
{
    // FALSE lets the key go on to the view's own handling, so this handler only counts the keys
    // that reach it.
    ++*static_cast<int*>(count);
    return FALSE;
}

TEST_F(ExplorerGuiTest, RootListsVolumesUpToTheFirstGapByLabel)
{
    CExploreCtrl explorer(true);
    GtkWidget* window = Show(explorer);
    GtkTreeModel* model = ModelOf(explorer);
    GtkTreeIter root;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &root));
    EXPECT_EQ(Column(model, &root, CExploreCtrl::kColName), "My Computer");
    EXPECT_TRUE(IsExpanded(explorer, "My Computer"));
    // CD1 follows the volumes. P4 is missing despite holding an image, because the scan stopped at
    // the P3 gap.
    EXPECT_EQ(ChildPaths(model, &root), (std::vector<std::string>{P("/mnt/P1"), P("/mnt/P2"), P("/mnt/CD1")}));
    GtkTreeIter row;
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P1"), &row));
    EXPECT_EQ(Column(model, &row, CExploreCtrl::kColName), "[IMAGES]");
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P2"), &row));
    EXPECT_EQ(Column(model, &row, CExploreCtrl::kColName), "[]");
    // A volume is read only when it is first expanded. Until then it holds one child with an empty
    // path, which exists only so the view draws an expander.
    EXPECT_EQ(ChildPaths(model, &row), std::vector<std::string>{""}) << "a placeholder until it is read";
    // Building the root and labelling its rows starts no external command.
    EXPECT_TRUE(runner_.runs.empty());
    gtk_widget_destroy(window);
}

TEST_F(ExplorerGuiTest, ArrowsExpandAndCollapseAndAreConsumed)
{
    CExploreCtrl explorer(true);
    GtkWidget* window = Show(explorer);
    int reached = 0;
    // Connected after the explorer's own handler: it sees what the explorer lets through.
    g_signal_connect(explorer.GetTreeView(), "key-press-event", G_CALLBACK(CountKey), &reached);
    ASSERT_TRUE(SelectRow(explorer, P("/mnt/P1")));
    gui_wait::Settle();

    gui_events::TapKey(GDK_Right);
    ASSERT_TRUE(gui_wait::Until([&] { return IsExpanded(explorer, P("/mnt/P1")); }));
    ASSERT_TRUE(SelectRow(explorer, P("/mnt/P1/images")));
    gui_events::TapKey(GDK_Right);
    ASSERT_TRUE(gui_wait::Until([&] { return IsExpanded(explorer, P("/mnt/P1/images")); }));
    GtkTreeModel* model = ModelOf(explorer);
    GtkTreeIter images;
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P1/images"), &images));
    std::vector<std::string> listed = ChildPaths(model, &images);
    std::sort(listed.begin(), listed.end());
    // "backup.rv", "backup" and "old.rvdx" are left out of the listing.
    EXPECT_EQ(listed, (std::vector<std::string>{P("/mnt/P1/images/backup.RVD"), P("/mnt/P1/images/sub")}));

    gui_events::TapKey(GDK_Left);
    ASSERT_TRUE(gui_wait::Until([&] { return !IsExpanded(explorer, P("/mnt/P1/images")); }));
    // Right and Left were both handled by the explorer and stopped there, so the counter never saw
    // them.
    EXPECT_EQ(reached, 0) << "the arrows never reach the view";
    gui_events::TapKey(GDK_Down);
    gui_wait::Settle();
    // Down is not the explorer's to handle, so it reaches the view and the counter goes to one.
    EXPECT_EQ(reached, 1) << "other keys go on";
    gtk_widget_destroy(window);
}

TEST_F(ExplorerGuiTest, AFolderIsReadOnceAndDoubleClickToggles)
{
    CExploreCtrl explorer(true);
    GtkWidget* window = Show(explorer);
    GtkTreeView* view = GTK_TREE_VIEW(explorer.GetTreeView());
    GtkTreeModel* model = ModelOf(explorer);
    GtkTreeIter row;
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P1"), &row));
    GtkTreePath* path = gtk_tree_model_get_path(model, &row);
    gtk_tree_view_expand_row(view, path, FALSE);
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P1/images"), &row));
    GtkTreePath* images = gtk_tree_model_get_path(model, &row);
    gtk_tree_view_expand_row(view, images, FALSE);
    gui_wait::Settle();
    // This is the number of rows after the first read of "images". The file added below must not
    // change it.
    const size_t before = ChildPaths(model, &row).size();

    root_.Write("/mnt/P1/images/later.rvd", "x");
    gtk_tree_view_collapse_row(view, images);
    gtk_tree_view_expand_row(view, images, FALSE);
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/P1/images"), &row));
    // Collapsing and re-expanding reuses the children already in the store, so "later.rvd" does
    // not appear.
    EXPECT_EQ(ChildPaths(model, &row).size(), before) << "the folder is not read again";

    // A double click on the row's text collapses it and a second one expands it.
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(view, images, nullptr, &cell);
    // With no column given, gtk_tree_view_get_cell_area sets x and width to zero. The pointer
    // therefore lands 40 pixels from the view's left edge, at the row's vertical middle.
    gui_events::MovePointerTo(explorer.GetTreeView(), cell.x + cell.width / 2 + 40, cell.y + cell.height / 2);
    // Two press-and-release pairs in quick succession make a double click.
    for (int i = 0; i < 2; ++i) {
        gui_events::PressButton(1);
        gui_events::ReleaseButton(1);
    }
    ASSERT_TRUE(gui_wait::Until([&] { return !IsExpanded(explorer, P("/mnt/P1/images")); }));
    gtk_tree_path_free(images);
    gtk_tree_path_free(path);
    gtk_widget_destroy(window);
}

TEST_F(ExplorerGuiTest, UpdateCtrlRefreshesTheDiscRowAboveTheSelection)
{
    CExploreCtrl explorer(true);
    GtkWidget* window = Show(explorer);
    GtkTreeView* view = GTK_TREE_VIEW(explorer.GetTreeView());
    GtkTreeModel* model = ModelOf(explorer);
    // Expanding the disc row and the folders below it must refresh the discs only once, however
    // many disc folders are opened.
    for (const char* inside : {"/mnt/CD1", "/mnt/CD1/folder", "/mnt/CD1/folder/deeper"}) {
        GtkTreeIter row;
        ASSERT_TRUE(FindRow(model, nullptr, P(inside), &row)) << inside;
        GtkTreePath* path = gtk_tree_model_get_path(model, &row);
        gtk_tree_view_expand_row(view, path, FALSE);
        gtk_tree_path_free(path);
    }
    // runner_ holds exactly one run, of the "/mnt/mcd" command with no arguments.
    EXPECT_EQ(runner_.runs, (std::vector<std::vector<std::string>>{{P("/mnt/mcd")}})) << "discs refreshed once";
    EXPECT_TRUE(CExploreCtrl::DiscsRefreshed());

    // A new disc: another label and other files.
    root_.Write("/mnt/volcdrominfo", "/dev/sr0 " + P("/mnt/CD1") + " [NEW DISC]\n");
    // The old disc's folder is removed, so a stale row for it would show that the disc was not
    // re-read.
    std::system(("rm -rf '" + P("/mnt/CD1/folder") + "'").c_str());
    root_.Write("/mnt/CD1/new.rvd", "x");
    // The selection sits three levels below the disc row. UpdateCtrl must climb from it to CD1 and
    // re-read that row.
    ASSERT_TRUE(SelectRow(explorer, P("/mnt/CD1/folder/deeper/disc.rvd")));
    explorer.UpdateCtrl();
    GtkTreeIter disc;
    ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/CD1"), &disc)) << "the disc row keeps its place";
    EXPECT_EQ(Column(model, &disc, CExploreCtrl::kColName), "[NEW DISC]");
    // The disc row now lists only the new disc's file, and none of the old folder rows.
    EXPECT_EQ(ChildPaths(model, &disc), std::vector<std::string>{P("/mnt/CD1/new.rvd")});
    GtkTreeIter root;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &root));
    // The refresh replaced no rows at the top level: the volumes and the disc keep their order.
    EXPECT_EQ(ChildPaths(model, &root), (std::vector<std::string>{P("/mnt/P1"), P("/mnt/P2"), P("/mnt/CD1")}));

    // Neither the root nor a volume has a disc row above it: nothing changes.
    root_.Write("/mnt/volcdrominfo", "/dev/sr0 " + P("/mnt/CD1") + " [THIRD]\n");
    // With the root or a volume selected there is no disc row above the selection, so UpdateCtrl
    // must leave the "[NEW DISC]" label unchanged.
    for (const char* selected : {"My Computer", "/mnt/P1"}) {
        ASSERT_TRUE(SelectRow(explorer, selected[0] == '/' ? P(selected) : selected));
        explorer.UpdateCtrl();
        ASSERT_TRUE(FindRow(model, nullptr, P("/mnt/CD1"), &disc));
        EXPECT_EQ(Column(model, &disc, CExploreCtrl::kColName), "[NEW DISC]") << selected;
    }
    gtk_widget_destroy(window);
}

class RowCounter : public IListCallBack {
public:
    // Counts each row change the explorer reports.
    void RowChangeCallBack() override { ++changes; }
    int changes = 0;
};

TEST_F(ExplorerGuiTest, CursorChangesAreReportedAndTheDialogGivesThePath)
{
    {
        // This explorer is built with false, unlike the others, and is scoped to this block so it
        // is destroyed before the dialog runs.
        CExploreCtrl explorer(false);
        RowCounter counter;
        explorer.SetRowChangedCallBack(&counter);
        GtkWidget* window = Show(explorer);
        ASSERT_TRUE(SelectRow(explorer, P("/mnt/P1")));
        EXPECT_EQ(explorer.GetSelectedFullPath(), P("/mnt/P1"));
        EXPECT_EQ(explorer.GetSelectedName(), "[IMAGES]");
        // At least one report is required, since selecting a row may move the cursor more than
        // once.
        EXPECT_GE(counter.changes, 1);
        gtk_widget_destroy(window);
    }

    CExploreCtrlDlg dialog(nullptr, "Select an image");
    int width = 0, height = 0;
    std::string picked;
    // The answerer runs once the modal dialog is up. It records the dialog's size, picks P2 and
    // answers OK, which ends RunDlg.
    ModalDialogAnswerer answerer([&](GtkDialog* d) {
        width = GTK_WIDGET(d)->allocation.width;
        height = GTK_WIDGET(d)->allocation.height;
        SelectRow(dialog.Explorer(), P("/mnt/P2"));
        picked = dialog.GetSelectedPath();
        gtk_dialog_response(d, DLG_RESULT_OK);
    });
    EXPECT_EQ(dialog.RunDlg(), DLG_RESULT_OK);
    // The dialog opens at 400 by 300 pixels.
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(picked, P("/mnt/P2"));
    // The dialog shows two buttons.
    EXPECT_EQ(dialog.GetButtonCount(), 2);
}

} // namespace

namespace {

// The width a row's name and picture need, and where the row's cell begins (its
// depth's indentation).
struct RowRoom {
    // cellX is the cell's left edge, indented by the row's depth. needed is the width the
    // renderers ask for the row's picture and name, and columnWidth is the column's current width.
    // All three are zero when the row is not found.
    int cellX = 0, needed = 0, columnWidth = 0;
};

// Measures one row by its full path. It returns zeros when no row matches, so callers' ASSERT_GT
// on needed catches a missing row.
RowRoom RoomOf(CExploreCtrl& explorer, const std::string& fullPath)
{
    RowRoom room;
    GtkTreeView* view = GTK_TREE_VIEW(explorer.GetTreeView());
    GtkTreeModel* model = ModelOf(explorer);
    GtkTreeIter iter;
    if (!FindRow(model, nullptr, fullPath, &iter))
        return room;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(view, path, column, &cell);
    // The column's renderers must be loaded with this row's data first. Otherwise cell_get_size
    // measures whichever row was drawn last.
    gtk_tree_view_column_cell_set_cell_data(column, model, &iter, FALSE, FALSE);
    int x = 0, y = 0, w = 0, h = 0;
    gtk_tree_view_column_cell_get_size(column, nullptr, &x, &y, &w, &h);
    gtk_tree_path_free(path);
    room.cellX = cell.x;
    room.needed = w;
    room.columnWidth = gtk_tree_view_column_get_width(column);
    return room;
}

} // namespace

// A set's file three levels down, in a pane as narrow as the wizards' (180 pixels):
// its whole name lies inside the column, and the pane scrolls sideways to it.
TEST_F(ExplorerGuiTest, ANameDeepInTheTreeIsNotCutAtThePanesEdge)
{
    root_.Write("/mnt/P1/sets/DAMAGED.RVD", "x");
    CExploreCtrl explorer(true);
    GtkWidget* window = ShowInNarrowPane(explorer, {P("/mnt/P1"), P("/mnt/P1/sets")});
    ASSERT_TRUE(window);
    GtkWidget* pane = explorer.GetDeviceListInterf();
    const RowRoom room = RoomOf(explorer, P("/mnt/P1/sets/DAMAGED.RVD"));
    ASSERT_GT(room.needed, 0);
    // For example, a row indented 60 pixels whose name needs 150 fits only if the column is at
    // least 210 wide.
    EXPECT_LE(room.cellX + room.needed, room.columnWidth) << "the name is cut at the column's edge";
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(pane));
    // The horizontal adjustment's upper bound is how far the pane can scroll. It must reach the
    // end of the name.
    EXPECT_GE(h->upper, room.cellX + room.needed) << "the pane cannot scroll to the name's end";
    gtk_widget_destroy(window);
}

// A folder long enough that the pane's vertical scroll bar appears: the bar takes its
// width from the pane, not from the names, so the longest name, scrolled to, shows
// whole between the pane's left edge and the bar.
TEST_F(ExplorerGuiTest, ANameStaysWholeOnceTheVerticalScrollBarAppears)
{
    // Thirty entries make the folder taller than the 300-pixel pane, so the vertical bar must
    // appear.
    for (int i = 0; i < 30; ++i)
        root_.Write("/mnt/P1/sets/set" + std::to_string(i) + ".rvd", "x");
    const std::string longest = P("/mnt/P1/sets/WEEKLY-BACKUP-OF-THE-OFFICE.RVD");
    root_.Write("/mnt/P1/sets/WEEKLY-BACKUP-OF-THE-OFFICE.RVD", "x");
    CExploreCtrl explorer(true);
    GtkWidget* window = ShowInNarrowPane(explorer, {P("/mnt/P1"), P("/mnt/P1/sets")});
    ASSERT_TRUE(window);
    GtkWidget* pane = explorer.GetDeviceListInterf();
    GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(pane));
    ASSERT_TRUE(GTK_WIDGET_VISIBLE(bar)) << "the folder is long enough to scroll";
    const RowRoom room = RoomOf(explorer, longest);
    ASSERT_GT(room.needed, 0);
    EXPECT_LE(room.cellX + room.needed, room.columnWidth) << "the name is cut at the column's edge";

    // Scrolled as far down and right as the bars go: the name's end is on screen,
    // left of the vertical bar.
    GtkAdjustment* h = gtk_scrolled_window_get_hadjustment(GTK_SCROLLED_WINDOW(pane));
    GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(pane));
    // upper minus page_size is the furthest each adjustment can go: the bottom of the list and the
    // right edge.
    gtk_adjustment_set_value(v, v->upper - v->page_size);
    gtk_adjustment_set_value(h, h->upper - h->page_size);
    gui_wait::Settle(100);
    GtkWidget* view = explorer.GetTreeView();
    // The view's right edge must lie at or left of the bar's left edge, so the bar covers none of
    // the view.
    EXPECT_LE(view->allocation.x + view->allocation.width, bar->allocation.x) << "the bar lies over the view";
    // The name's end in view coordinates is its end in the column minus the horizontal scroll
    // offset. It must fall inside the view's width.
    EXPECT_LE(room.cellX + room.needed - static_cast<int>(h->value), view->allocation.width)
        << "the name's end lies beyond the pane's reach";
    gtk_widget_destroy(window);
}
