/*
 * Base for GTK 2 lists over a two-level GtkTreeStore, with disk rows at depth 1 and their child
 * rows at depth 2. InstallTreeView creates the tree view in the scrolled window and hooks its
 * expose, button and key signals; AppendColumn must come after it, adding fixed-width text columns
 * that only widen, on append and on each row-changed, to fit child row texts. Painting follows the
 * toolkit's own, in ExposeThunk over the bin window and HeaderThunk over each header button. Check
 * marks live in one model column, and each toggle reads them into a CheckTree, applies a rule and
 * writes them back. A scroll back to a row is deferred to an idle source through m_pendingScroll
 * and m_scrollIdle.
 */
#include "CListBase.h"

#include "ListKeys.h"
#include "ListText.h"

namespace {

const char* const kModelColumnKey = "rvd-list-model-column";
// Set on each header button so HeaderThunk can find the column whose title it paints.
const char* const kColumnOfButtonKey = "rvd-list-column";

// Undoes the plus one stored by AppendColumn: model column 0 is kept as 1, and a column without
// the data reads 0, giving -1, which callers take as no text.
int ModelColumnOf(GtkTreeViewColumn* column)
{
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(column), kModelColumnKey)) - 1;
}

// Where a partition row's text starts in its cell: after the first column's check
// picture, after the second column's type swatch (as wide as the row is high), else
// after a small margin; and the margin it keeps at its right end.
constexpr int kFirstColumnTextLeft = 40;
constexpr int kSwatchRoom = 24;
constexpr int kTextLeft = 2;
constexpr int kTextRight = 8;

// Column 0 gives 40, column 1 gives 24 and every later column 2.
int TextLeftOfColumn(int index)
{
    return index == 0 ? kFirstColumnTextLeft : index == 1 ? kSwatchRoom : kTextLeft;
}

// The pixel width of a list text in the lists' own font.
int ListTextWidth(const std::string& text)
{
    // A 1×1 scratch surface supplies a cairo context, so widths can be measured without any
    // realized window; size 12 and the false flag match what DrawChildCells draws with.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    int width = 0, height = 0;
    ListTextSize(cr, text.c_str(), 12, false, width, height);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return width;
}

} // namespace

CListBase::CListBase()
{
    // Each scroll bar appears only when the content overflows on its axis.
    GtkWidget* window = m_scroll.GetScrollBarWidget();
    m_scroll.SetScrollBarPolicy(window, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(window), GTK_SHADOW_ETCHED_IN);
}

CListBase::~CListBase()
{
    // The queued idle carries this, so it is removed before the object goes.
    DropQueuedScrollBack();
    // The view may be gone already with the window it was in (the pointer is then null).
    DisconnectFromView();
    // The weak pointer targets this object's own field; left registered, the view's later
    // destruction would write into freed memory.
    if (m_treeView != nullptr)
        g_object_remove_weak_pointer(G_OBJECT(m_treeView), reinterpret_cast<gpointer*>(&m_treeView));
    if (m_store != nullptr) {
        // Only handlers given this as data are disconnected; then the store reference taken over
        // in InstallTreeView is released.
        g_signal_handlers_disconnect_matched(m_store, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        g_object_unref(m_store);
    }
}

// Adds a text column bound to modelColumn, its row heights read from the column InstallTreeView
// recorded; width is only a starting width, since FitColumnToRow may widen it and never narrows
// it. Before InstallTreeView has made a view the call does nothing, and the last parameter is
// unused.
void CListBase::AppendColumn(const char* title, int modelColumn, float xalign, float alignment, int width, int)
{
    if (m_treeView == nullptr)
        return;
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    g_object_set(renderer, "xalign", xalign, NULL);
    GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(title, renderer, "text", modelColumn,
                                                                         "height", m_heightColumn, NULL);
    gtk_tree_view_column_set_alignment(column, alignment);
    gtk_tree_view_column_set_clickable(column, FALSE);
    gtk_tree_view_column_set_resizable(column, TRUE);
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(column, width);
    g_object_set_data(G_OBJECT(column), kModelColumnKey, GINT_TO_POINTER(modelColumn + 1));
    // append_column returns the new column count, so minus one is the column's position: three
    // columns after the append gives index 2, which picks its text margin.
    const int index = static_cast<int>(gtk_tree_view_append_column(GTK_TREE_VIEW(m_treeView), column)) - 1;
    // The rows filled before the column came.
    struct Fit {
        CListBase* list;
        GtkTreeViewColumn* column;
        int index;
    } fit{this, column, index};
    // Only depth-2 child rows size the column, and returning FALSE keeps the walk going over every
    // row; fit can live on the stack because the walk ends before the call returns.
    gtk_tree_model_foreach(
        Model(),
        [](GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer data) -> gboolean {
            const Fit* f = static_cast<const Fit*>(data);
            if (gtk_tree_path_get_depth(path) >= 2)
                f->list->FitColumnToRow(f->column, f->index, iter);
            return FALSE;
        },
        &fit);
    // The header window's own expose is finished by the view before the list could draw
    // on it; each header button's expose is the list's turn to paint the cell.
    if (column->button != nullptr) {
        // Ties the button back to its column for HeaderThunk, connected after the toolkit's
        // handler so it paints over the button.
        g_object_set_data(G_OBJECT(column->button), kColumnOfButtonKey, column);
        g_signal_connect_after(column->button, "expose-event", G_CALLBACK(HeaderThunk), this);
    }
}

void CListBase::DisconnectFromView()
{
    if (m_treeView == nullptr)
        return;
    // Every handler carrying this goes from the view and then from each header button, which
    // AppendColumn hooked separately; the column list is a fresh copy and is freed.
    g_signal_handlers_disconnect_matched(m_treeView, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(m_treeView));
    for (GList* c = columns; c != nullptr; c = c->next) {
        GtkWidget* button = GTK_TREE_VIEW_COLUMN(c->data)->button;
        if (button != nullptr)
            g_signal_handlers_disconnect_matched(button, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    }
    g_list_free(columns);
}

void CListBase::QueueRedraw()
{
    if (m_treeView != nullptr)
        gtk_widget_queue_draw(m_treeView);
}

// Default vertical raise of 0 for every header title; HeaderThunk passes the result to
// DrawListHeaderCell.
double CListBase::HeaderTitleRaise(const char*) const
{
    return 0;
}

void CListBase::InstallTreeView(GtkTreeStore* store, int heightColumn)
{
    // An earlier view is torn down in an order that keeps the field valid: handlers off, weak
    // pointer removed, then the widget destroyed and the field nulled by hand.
    if (m_treeView != nullptr) {
        DisconnectFromView();
        g_object_remove_weak_pointer(G_OBJECT(m_treeView), reinterpret_cast<gpointer*>(&m_treeView));
        gtk_widget_destroy(m_treeView);
        m_treeView = nullptr;
    }
    // Remembered and queued scroll-back paths point into the old rows, so both are dropped.
    m_scrollBack.Clear();
    DropQueuedScrollBack();
    // The list takes over the caller's reference to store: it adds none here but releases it when
    // the store is replaced and in the destructor.
    if (m_store != nullptr) {
        g_signal_handlers_disconnect_matched(m_store, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        g_object_unref(m_store);
    }
    m_store = store;
    // Rows filled or changed later widen the columns their texts need.
    g_signal_connect(m_store, "row-changed", G_CALLBACK(RowChangedThunk), this);
    m_heightColumn = heightColumn;
    m_treeView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    // The weak pointer turns m_treeView null when the toolkit destroys the view with its window,
    // which the null checks on m_treeView in this class rely on.
    g_object_add_weak_pointer(G_OBJECT(m_treeView), reinterpret_cast<gpointer*>(&m_treeView));
    gtk_tree_view_set_show_expanders(GTK_TREE_VIEW(m_treeView), FALSE);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(m_treeView), FALSE);
    gtk_container_add(GTK_CONTAINER(GetScrolledWindow()), m_treeView);
    gtk_tree_view_expand_all(GTK_TREE_VIEW(m_treeView));
    // Connected after, so DrawRows paints over what the toolkit has drawn; the button and key
    // handlers run before the view's own.
    g_signal_connect_after(m_treeView, "expose-event", G_CALLBACK(ExposeThunk), this);
    g_signal_connect(m_treeView, "button-press-event", G_CALLBACK(ButtonThunk), this);
    g_signal_connect(m_treeView, "key-press-event", G_CALLBACK(KeyThunk), this);
    gtk_widget_show(m_treeView);
}

gboolean CListBase::ExposeThunk(GtkWidget* view, GdkEventExpose* event, gpointer self)
{
    CListBase* list = static_cast<CListBase*>(self);
    GdkWindow* bin = gtk_tree_view_get_bin_window(GTK_TREE_VIEW(view));
    // Exposes of other windows, such as the header, are left to the toolkit and HeaderThunk.
    if (event->window != bin)
        return FALSE;
    cairo_t* cr = gdk_cairo_create(bin);
    // Clipping to the exposed region keeps DrawRows from painting outside it.
    gdk_cairo_region(cr, event->region);
    cairo_clip(cr);
    list->DrawRows(cr);
    cairo_destroy(cr);
    // The scroll itself waits for the main loop: scrolling moves the bin window and
    // draws it again at once, which inside this expose breaks the toolkit's painting
    // of the whole window (it stops drawing whatever changes later).
    list->m_scrollBack.OnExpose([list](GtkTreePath* path) { list->QueueScrollBack(path); });
    return TRUE;
}

// Keeps only the latest path, copied since the caller may free its own, and at most one idle
// source: a second call before the idle runs replaces the path and reuses the source.
void CListBase::QueueScrollBack(const GtkTreePath* path)
{
    if (m_pendingScroll != nullptr)
        gtk_tree_path_free(m_pendingScroll);
    m_pendingScroll = gtk_tree_path_copy(path);
    if (m_scrollIdle == 0)
        m_scrollIdle = g_idle_add(ScrollBackIdle, this);
}

void CListBase::DropQueuedScrollBack()
{
    // With nothing queued this only resets the fields; afterwards both hold their empty values, so
    // a later QueueScrollBack adds a fresh idle.
    if (m_scrollIdle != 0)
        g_source_remove(m_scrollIdle);
    m_scrollIdle = 0;
    if (m_pendingScroll != nullptr)
        gtk_tree_path_free(m_pendingScroll);
    m_pendingScroll = nullptr;
}

gboolean CListBase::ScrollBackIdle(gpointer self)
{
    CListBase* list = static_cast<CListBase*>(self);
    // The source id is cleared and the path taken over first, so a scroll queued during this call
    // gets a new idle; returning FALSE removes this source after one run.
    list->m_scrollIdle = 0;
    GtkTreePath* path = list->m_pendingScroll;
    list->m_pendingScroll = nullptr;
    if (path == nullptr)
        return FALSE;
    GtkTreeIter iter;
    // The view may be gone, or hold other rows since the click.
    if (list->m_treeView != nullptr && GTK_WIDGET_REALIZED(list->m_treeView) &&
        gtk_tree_model_get_iter(list->Model(), &iter, path))
        gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list->m_treeView), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
    return FALSE;
}

gboolean CListBase::ButtonThunk(GtkWidget*, GdkEventButton* event, gpointer self)
{
    return static_cast<CListBase*>(self)->OnButtonPress(event);
}

gboolean CListBase::KeyThunk(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Keys ListKeyReachesTree rejects are swallowed, TRUE keeping them from the view; others go to
    // OnListKey and then, by FALSE, on to the view's own handling.
    if (!ListKeyReachesTree(event->keyval))
        return TRUE;
    static_cast<CListBase*>(self)->OnListKey(event->keyval);
    return FALSE;
}

gboolean CListBase::HeaderThunk(GtkWidget* button, GdkEventExpose* event, gpointer self)
{
    CListBase* list = static_cast<CListBase*>(self);
    auto* column = static_cast<GtkTreeViewColumn*>(g_object_get_data(G_OBJECT(button), kColumnOfButtonKey));
    if (list->m_treeView == nullptr || column == nullptr)
        return FALSE;
    // The header is as high as the view less its bin window.
    int binWidth = 0, binHeight = 0;
    gdk_drawable_get_size(gtk_tree_view_get_bin_window(GTK_TREE_VIEW(list->m_treeView)), &binWidth, &binHeight);
    // The header's height is the view's height less the bin window's: a 300-pixel view with a
    // 275-pixel bin window gives 25. With no header room the result is 0 or less and nothing is
    // painted.
    const int height = list->m_treeView->allocation.height - binHeight;
    if (height <= 0)
        return FALSE;
    cairo_t* cr = gdk_cairo_create(event->window);
    gdk_cairo_region(cr, event->region);
    cairo_clip(cr);
    const char* title = gtk_tree_view_column_get_title(column);
    // The cell takes the button's position and width but the computed header height.
    const ListRect cell{button->allocation.x, button->allocation.y, button->allocation.width, height};
    DrawListHeaderCell(cr, cell, title, gtk_tree_view_column_get_alignment(column), list->HeaderTitleRaise(title));
    cairo_destroy(cr);
    // FALSE lets later handlers on the button run too.
    return FALSE;
}

// Snapshot of the check column: one Disk per top-level row with one flag per child, in model
// order; with no store or no rows the tree is empty.
CheckTree CListBase::ReadCheckTree(int checkedColumn) const
{
    CheckTree tree;
    GtkTreeIter disk;
    bool more = m_store != nullptr && gtk_tree_model_get_iter_first(Model(), &disk);
    for (; more; more = gtk_tree_model_iter_next(Model(), &disk)) {
        CheckTree::Disk d;
        d.checked = IntAt(&disk, checkedColumn) != 0;
        GtkTreeIter child;
        bool has = gtk_tree_model_iter_children(Model(), &child, &disk);
        for (; has; has = gtk_tree_model_iter_next(Model(), &child))
            d.children.push_back(IntAt(&child, checkedColumn) != 0);
        tree.disks.push_back(d);
    }
    return tree;
}

void CListBase::WriteCheckTree(const CheckTree& tree, int checkedColumn)
{
    GtkTreeIter disk;
    bool more = m_store != nullptr && gtk_tree_model_get_iter_first(Model(), &disk);
    // Model and tree are walked in step, each loop stopping at the shorter, so rows beyond the
    // tree, or tree entries beyond the rows, are left as they are.
    for (size_t d = 0; more && d < tree.disks.size(); ++d, more = gtk_tree_model_iter_next(Model(), &disk)) {
        gtk_tree_store_set(m_store, &disk, checkedColumn, tree.disks[d].checked ? 1 : 0, -1);
        GtkTreeIter child;
        bool has = gtk_tree_model_iter_children(Model(), &child, &disk);
        for (size_t c = 0; has && c < tree.disks[d].children.size();
             ++c, has = gtk_tree_model_iter_next(Model(), &child))
            gtk_tree_store_set(m_store, &child, checkedColumn, tree.disks[d].children[c] ? 1 : 0, -1);
    }
}

// The whole check column is read into a CheckTree, the rule changes it and it is written back, so
// a rule can clear other rows too. A row not at depth 1 or 2 gives false with no change; otherwise
// the result tells whether the clicked row ended checked, reported by ToggleOneVolumeOrOneDisk or,
// for the other rule, the inverse of its earlier state.
bool CListBase::ToggleRow(GtkTreeIter* iter, int checkedColumn, CheckRule rule)
{
    CheckRow row;
    if (!RowOf(iter, row))
        return false;
    CheckTree tree = ReadCheckTree(checkedColumn);
    bool becameChecked;
    if (rule == CheckRule::OneVolumeOrOneDisk) {
        becameChecked = ToggleOneVolumeOrOneDisk(tree, row);
    } else {
        const bool before = IntAt(iter, checkedColumn) != 0;
        ToggleAcrossDisks(tree, row);
        becameChecked = !before;
    }
    WriteCheckTree(tree, checkedColumn);
    QueueRedraw();
    return becameChecked;
}

// Visits only depth-2 rows whose check column is non-zero; a disk row's own flag plays no part.
void CListBase::ForEachCheckedChild(int checkedColumn, const std::function<void(GtkTreeIter*)>& visit) const
{
    GtkTreeIter root;
    bool more = m_store != nullptr && gtk_tree_model_get_iter_first(Model(), &root);
    for (; more; more = gtk_tree_model_iter_next(Model(), &root)) {
        GtkTreeIter child;
        bool has = gtk_tree_model_iter_children(Model(), &child, &root);
        for (; has; has = gtk_tree_model_iter_next(Model(), &child))
            if (IntAt(&child, checkedColumn) != 0)
                visit(&child);
    }
}

// Path 2:0 gives {2, 0} and path 2 gives {2, -1}; deeper paths give false and leave row unchanged.
bool CListBase::RowOf(GtkTreeIter* iter, CheckRow& row) const
{
    GtkTreePath* path = gtk_tree_model_get_path(Model(), iter);
    const int depth = gtk_tree_path_get_depth(path);
    const gint* indices = gtk_tree_path_get_indices(path);
    bool ok = depth == 1 || depth == 2;
    if (ok)
        row = CheckRow{indices[0], depth == 2 ? indices[1] : -1};
    gtk_tree_path_free(path);
    return ok;
}

// The inverse of RowOf: a negative child addresses the disk row, and false means the current model
// has no such row.
bool CListBase::IterOf(CheckRow row, GtkTreeIter* iter) const
{
    if (m_store == nullptr)
        return false;
    GtkTreePath* path = row.child < 0 ? gtk_tree_path_new_from_indices(row.disk, -1)
                                      : gtk_tree_path_new_from_indices(row.disk, row.child, -1);
    const bool ok = gtk_tree_model_get_iter(Model(), iter, path);
    gtk_tree_path_free(path);
    return ok;
}

bool CListBase::IterAtEvent(GdkEventButton* event, GtkTreeIter* iter) const
{
    // Only clicks on the bin window map to rows, so header clicks give false; the event's
    // coordinates are truncated to whole pixels.
    if (m_treeView == nullptr || event->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(m_treeView)))
        return false;
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(m_treeView), static_cast<int>(event->x),
                                       static_cast<int>(event->y), &path, nullptr, nullptr, nullptr))
        return false;
    const bool ok = gtk_tree_model_get_iter(Model(), iter, path);
    gtk_tree_path_free(path);
    return ok;
}

bool CListBase::SelectedIter(GtkTreeIter* iter) const
{
    if (m_treeView == nullptr)
        return false;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_treeView));
    GtkTreeModel* model = nullptr;
    // The model output is not used; only the selected iter is returned.
    return gtk_tree_selection_get_selected(selection, &model, iter);
}

std::string CListBase::TextAt(GtkTreeIter* iter, int column) const
{
    gchar* text = nullptr;
    gtk_tree_model_get(Model(), iter, column, &text, -1);
    // A NULL string cell reads as empty, and the copy lets the model's string be freed at once.
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

int CListBase::IntAt(GtkTreeIter* iter, int column) const
{
    GValue value = G_VALUE_INIT;
    gtk_tree_model_get_value(Model(), iter, column, &value);
    // Both boolean and int columns are read, so a check column may be declared either way.
    int out = G_VALUE_HOLDS_BOOLEAN(&value) ? g_value_get_boolean(&value) : g_value_get_int(&value);
    g_value_unset(&value);
    return out;
}

void* CListBase::PointerAt(GtkTreeIter* iter, int column) const
{
    gpointer out = nullptr;
    gtk_tree_model_get(Model(), iter, column, &out, -1);
    return out;
}

bool CListBase::RowExpanded(GtkTreeIter* iter) const
{
    GtkTreePath* path = gtk_tree_model_get_path(Model(), iter);
    const bool expanded = gtk_tree_view_row_expanded(GTK_TREE_VIEW(m_treeView), path);
    gtk_tree_path_free(path);
    return expanded;
}

// Only widens: in column 2 a 60-pixel text needs 2 + 60 + 8 = 70, so a 64-pixel column grows to 70
// while an 80-pixel one stays. Columns without a model column and empty texts are skipped.
void CListBase::FitColumnToRow(GtkTreeViewColumn* column, int index, GtkTreeIter* iter)
{
    const int modelColumn = ModelColumnOf(column);
    if (modelColumn < 0)
        return;
    const std::string text = TextAt(iter, modelColumn);
    if (text.empty())
        return;
    const int needed = TextLeftOfColumn(index) + ListTextWidth(text) + kTextRight;
    if (needed > gtk_tree_view_column_get_fixed_width(column))
        gtk_tree_view_column_set_fixed_width(column, needed);
}

void CListBase::RowChangedThunk(GtkTreeModel*, GtkTreePath* path, GtkTreeIter* iter, gpointer self)
{
    auto* list = static_cast<CListBase*>(self);
    // Disk rows at depth 1 never size columns; DrawDiskRow paints their title across the columns
    // instead.
    if (list->m_treeView == nullptr || gtk_tree_path_get_depth(path) < 2)
        return;
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(list->m_treeView));
    int index = 0;
    // Every column but the last, which only fills the rest of the row.
    for (GList* c = columns; c != nullptr && c->next != nullptr; c = c->next, ++index)
        list->FitColumnToRow(GTK_TREE_VIEW_COLUMN(c->data), index, iter);
    g_list_free(columns);
}

ListRect CListBase::CellArea(GtkTreeIter* iter, GtkTreeViewColumn* column) const
{
    GtkTreePath* path = gtk_tree_model_get_path(Model(), iter);
    GdkRectangle area{0, 0, 0, 0};
    // The background area is used, so cells drawn side by side leave no gap between them.
    gtk_tree_view_get_background_area(GTK_TREE_VIEW(m_treeView), path, column, &area);
    gtk_tree_path_free(path);
    return ListRect{area.x, area.y, area.width, area.height};
}

// Paints one child row's cells over the toolkit's, skipping the last column. With spanFirstTwo the
// first cell also takes the second column's width and the second is skipped; the widening needs a
// third column, since otherwise the second column is the last and the loop never reaches it.
void CListBase::DrawChildCells(cairo_t* cr, GtkTreeIter* iter, const CellLook& look)
{
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(m_treeView));
    int index = 0;
    for (GList* c = columns; c != nullptr && c->next != nullptr; c = c->next, ++index) {
        GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(c->data);
        if (index == 1 && look.spanFirstTwo)
            continue; // drawn with the first
        ListRect rect = CellArea(iter, column);
        if (index == 0 && look.spanFirstTwo && c->next->next != nullptr)
            rect.w += CellArea(iter, GTK_TREE_VIEW_COLUMN(c->next->data)).w;
        if (look.forcedHeight > 0)
            rect.h = look.forcedHeight;
        const int modelColumn = ModelColumnOf(column);
        std::string text = modelColumn >= 0 ? TextAt(iter, modelColumn) : std::string();
        if (index == 0 && look.cutFirstColumn) {
            // Only a text that does not fit after the check picture is cut, to the room
            // it has there.
            const bool fits = ListTextWidth(text) + kFirstColumnTextLeft + kTextRight <= rect.w;
            // When the text fits, room is 12 pixels per character plus one, 60 for four letters;
            // otherwise it is the cell less the check room: a 150-pixel cell with a 120-pixel text
            // needs 168, so room is 110.
            const int room = fits ? 12 * static_cast<int>(text.size() + 1) : rect.w - kFirstColumnTextLeft;
            if (!ListCutDisplayText(text, room, text))
                continue; // without the text module the cell is left as the toolkit drew it
        }
        // Clipped to the cell so its text cannot spill into the next column.
        cairo_save(cr);
        cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
        cairo_clip(cr);
        FillListCell(cr, rect, look.selected);
        int tw = 0, th = 0;
        ListTextSize(cr, text.c_str(), 12, false, tw, th);
        const double alignment = gtk_tree_view_column_get_alignment(column);
        // Half the text height below the cell's middle centres the text vertically.
        const double baseline = rect.y + rect.h / 2.0 + th / 2.0;
        double x;
        if (index == 0) {
            x = ListTextX(rect.x + kFirstColumnTextLeft, rect.w, tw, alignment);
            if (look.drawCheck)
                DrawCheckPicture(cr, look.checked, look.selected, rect.x + 22, rect.y + 2);
        } else if (index == 1 && look.swatch) {
            // The swatch is square, as wide as the row is high, and the text starts after it.
            DrawTypeSwatch(cr, rect.x, rect.y, rect.h, look.swatchColour);
            x = ListTextX(rect.x + rect.h, rect.w, tw, alignment);
        } else {
            // Text that fits with 8 pixels to spare is aligned after a 2-pixel margin; wider text
            // starts at the cell's left edge and the clip cuts it.
            x = tw + 8 <= rect.w ? ListTextX(rect.x + 2, rect.w, tw, alignment) : rect.x;
        }
        // Greyed text shows only on unselected rows.
        DrawListText(cr, text.c_str(), x, baseline, 12, false, look.selected, look.greyed && !look.selected);
        cairo_restore(cr);
    }
    g_list_free(columns);
}

// The title spans the summed widths of every column but the last, over a white fill that hides the
// toolkit's cells beneath; with no columns nothing is drawn.
void CListBase::DrawDiskRow(cairo_t* cr, GtkTreeIter* iter, const std::string& title, const CellLook& look)
{
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(m_treeView));
    if (columns == nullptr)
        return;
    const ListRect first = CellArea(iter, GTK_TREE_VIEW_COLUMN(columns->data));
    int width = 0;
    for (GList* c = columns; c->next != nullptr; c = c->next)
        width += gtk_tree_view_column_get_width(GTK_TREE_VIEW_COLUMN(c->data));
    g_list_free(columns);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, first.x, first.y, width, first.h);
    cairo_fill(cr);
    DrawDiskTitleRow(cr, first.x, first.y, width, title, look.selected);
    if (look.drawCheck)
        DrawCheckPicture(cr, look.checked, look.selected, first.x + 3, first.y + 10);
    cairo_restore(cr);
}
