/*
 * Test helpers that find a file-browser row by the full path stored in its column and click its
 * name. ExplorerRow returns a copied path, which the caller owns and passes to ClickExplorerRow.
 */
#include "ExplorerRowClicks.h"

#include <utility>

#include "CExploreCtrl.h"
#include "GuiEvents.h"
#include "GuiWait.h"

GtkTreePath* ExplorerRow(GtkWidget* tree, const std::string& fullPath)
{
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(tree));
    GtkTreePath* found = nullptr;
    std::pair<std::string, GtkTreePath**> wanted(fullPath, &found);
    gtk_tree_model_foreach(
        model,
        +[](GtkTreeModel* m, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
            auto* wanted = static_cast<std::pair<std::string, GtkTreePath**>*>(data);
            gchar* full = nullptr;
            gtk_tree_model_get(m, iter, CExploreCtrl::kColFullPath, &full, -1);
            const bool same = full != nullptr && wanted->first == full;
            g_free(full);
            if (same)
                *wanted->second = gtk_tree_path_copy(path);
            return same;
        },
        &wanted);
    return found;
}

void ClickExplorerRow(GtkWidget* tree, GtkTreePath* path)
{
    GdkRectangle cell;
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(tree), path, nullptr, FALSE, 0, 0);
    // Scrolling takes effect through the main loop, so the loop settles before the cell area is
    // read.
    gui_wait::Settle(50, 200);
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(tree), path, gtk_tree_view_get_column(GTK_TREE_VIEW(tree), 0), &cell);
    int x = 0, y = 0;
    // The click lands 24 pixels in from the first column's cell and half its height down. The
    // point is converted from bin-window to widget coordinates because the pointer moves relative
    // to the widget.
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(tree), cell.x + 24, cell.y + cell.height / 2, &x,
                                                      &y);
    gui_events::MovePointerTo(tree, x, y);
    gui_wait::Settle(30, 100);
    gui_events::PressButton(1);
    gui_events::ReleaseButton(1);
}
