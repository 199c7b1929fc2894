/*
 * Shows the environment's mounted volumes and discs as a GTK tree in a scrolled window, reading a
 * folder only when its row is first expanded. InitCtrl builds a fresh store and view holding one
 * root row. An unread row carries a loaded flag of FALSE and a blank placeholder child, so the
 * view draws an expander. The row-expanded handler swaps that placeholder for real children
 * through FillRoot or FillFolder. Cursor changes copy the selected path and name and notify the
 * callback, and UpdateCtrl rereads the disc row above the selection. The view exists only after
 * InitCtrl, and the disc refresh flag is shared by every explorer.
 */
#include "CExploreCtrl.h"

#include "CScrollBar.h"
#include "EnvRoot.h"
#include "ExplorerEntries.h"
#include "MountListLine.h"
#include "RecoveryEnv.h"
#include "WidgetWatch.h"

#include <gdk/gdkkeysyms.h>

namespace {
// Shared by all explorers in the process. InitCtrl clears it, and the first FillFolder under the
// disc prefix runs UpdateCD and sets it, so the disc script runs once per rebuild however many
// disc folders are opened.
bool g_discsRefreshed = false;

// Resolved against the process's working directory. The error is discarded, so a missing file
// yields a null picture, which rows then show as no picture.
GdkPixbuf* LoadExplorerPicture(const char* name)
{
    return gdk_pixbuf_new_from_file((std::string("../res/") + name).c_str(), nullptr);
}

// Nulling after the unref makes a second drop of the same member harmless.
void DropPicture(GdkPixbuf*& picture)
{
    if (picture)
        g_object_unref(picture);
    picture = nullptr;
}

// gtk_tree_model_get hands back a string copy that must be freed. A row with nothing set in that
// column, such as a placeholder's path, yields null and becomes empty here.
std::string StringColumn(GtkTreeModel* model, GtkTreeIter* iter, int column)
{
    gchar* text = nullptr;
    gtk_tree_model_get(model, iter, column, &text, -1);
    std::string value = text ? text : "";
    g_free(text);
    return value;
}
} // namespace

// m_scroll is built in the initializer list, so the scrolled window exists for the setup below.
CExploreCtrl::CExploreCtrl(bool listFiles) : m_scroll(std::make_unique<CScrollBar>()), m_listFiles(listFiles)
{
    LoadPictures();
    GtkWidget* window = m_scroll->GetScrollBarWidget();
    // Held until the explorer ends, whether or not a dialog packs it.
    m_window = GTK_WIDGET(g_object_ref_sink(window));
    m_scroll->SetScrollBarPolicy(window, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(window), GTK_SHADOW_ETCHED_IN);
}

CExploreCtrl::~CExploreCtrl()
{
    // The view lives on in the dialog that packed it when the dialog is destroyed after
    // this explorer (a wizard deletes its pages first): it must neither call back into
    // this object nor clear the pointer inside it then.
    ForgetWidget(&m_treeView, this);
    // The view keeps its own reference to its model, so dropping this one leaves a still-packed
    // view working.
    if (m_store)
        g_object_unref(m_store);
    m_scroll.reset();
    // The scroll bar's own pointer is cleared once the window is destroyed, while the
    // reference taken at the start still holds the object: it is given back here.
    g_object_unref(m_window);
    // Rows of the store hold their own references to the pictures they show, so these can be
    // dropped while rows remain.
    for (GdkPixbuf** p : {&m_openFolder, &m_closedFolder, &m_disc, &m_volume, &m_root, &m_file})
        DropPicture(*p);
}

// Each load can leave its member null; DropPicture skips a null one.
void CExploreCtrl::LoadPictures()
{
    m_openFolder = LoadExplorerPicture("FileOpen.png");
    m_closedFolder = LoadExplorerPicture("FileColse.png");
    m_disc = LoadExplorerPicture("CDRow.png");
    m_volume = LoadExplorerPicture("Disk.png");
    m_root = LoadExplorerPicture("MyCputer.png");
    m_file = LoadExplorerPicture("file.png");
}

GtkWidget* CExploreCtrl::GetDeviceListInterf() const
{
    return m_scroll->GetScrollBarWidget();
}

bool CExploreCtrl::DiscsRefreshed()
{
    return g_discsRefreshed;
}

// Can run again to reload from scratch. The previous view and store are dropped and the selection
// copies cleared. A single unread root row is then set up and expanded, which fills it with the
// mount rows.
void CExploreCtrl::InitCtrl()
{
    GtkWidget* window = GetDeviceListInterf();
    // Forgotten before the removal, because removing it from the window destroys it.
    if (m_treeView) {
        GtkWidget* old = m_treeView;
        ForgetWidget(&m_treeView, this);
        gtk_container_remove(GTK_CONTAINER(window), old); // its last reference
    }
    if (m_store)
        g_object_unref(m_store);
    m_store = gtk_tree_store_new(kColumnCount, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_INT, GDK_TYPE_PIXBUF,
                                 GDK_TYPE_PIXBUF, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_BOOLEAN);
    m_selectedPath.clear();
    m_selectedName.clear();

    GtkTreeIter root;
    gtk_tree_store_append(m_store, &root, nullptr);
    // The root's full path holds kRootName, which is how FillRow tells the root from a folder. Its
    // three picture columns match, so it looks the same open or closed.
    gtk_tree_store_set(m_store, &root, kColName, kRootName, kColUnused, FALSE, kColHeight, kRowHeight,
                       kColClosedPicture, m_root, kColExpandedPicture, m_root, kColCollapsedPicture, m_root,
                       kColFullPath, kRootName, kColLoaded, FALSE, -1);
    AddPlaceholder(&root);
    BuildView();
    gtk_container_add(GTK_CONTAINER(window), m_treeView);

    // Cleared on every rebuild, so the next disc folder opened runs UpdateCD again.
    g_discsRefreshed = false;
    GtkTreePath* rootPath = gtk_tree_path_new_first();
    // The first path is the root. Expanding it emits row-expanded, which BuildView has already
    // connected, so OnRowExpanded fills the root.
    gtk_tree_view_expand_row(GTK_TREE_VIEW(m_treeView), rootPath, FALSE);
    gtk_tree_path_free(rootPath);
}

void CExploreCtrl::BuildView()
{
    m_treeView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    WatchWidget(&m_treeView);
    GtkTreeView* view = GTK_TREE_VIEW(m_treeView);
    gtk_tree_view_set_show_expanders(view, TRUE);
    gtk_tree_view_set_headers_visible(view, FALSE);
    // The selection belongs to the view and is replaced along with it on the next InitCtrl.
    m_selection = gtk_tree_view_get_selection(view);

    GtkTreeViewColumn* column = gtk_tree_view_column_new();
    GtkCellRenderer* picture = gtk_cell_renderer_pixbuf_new();
    gtk_tree_view_column_pack_start(column, picture, FALSE);
    // Rows with children show the expander-closed picture collapsed and the expander-open one
    // expanded. Rows without children use the plain picture column, which is why folders swap
    // pictures and empty folders and files do not.
    gtk_tree_view_column_set_attributes(column, picture, "pixbuf", kColClosedPicture, "pixbuf-expander-closed",
                                        kColCollapsedPicture, "pixbuf-expander-open", kColExpandedPicture, "height",
                                        kColHeight, nullptr);
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "xalign", 0.0, nullptr);
    gtk_tree_view_column_pack_start(column, text, TRUE);
    gtk_tree_view_column_set_attributes(column, text, "text", kColName, "height", kColHeight, nullptr);
    gtk_tree_view_column_set_clickable(column, FALSE);
    gtk_tree_view_column_set_resizable(column, TRUE);
    gtk_tree_view_column_set_min_width(column, 120);
    gtk_tree_view_append_column(view, column);
    // As wide as its widest shown row (set once the column is in its view): a name deep
    // in the tree is not cut at the pane's edge, and the pane scrolls sideways to it.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_AUTOSIZE);

    // OnButtonPress ignores its user data; the other three handlers cast it back to this explorer.
    g_signal_connect(m_treeView, "row-expanded", G_CALLBACK(OnRowExpanded), this);
    g_signal_connect(m_treeView, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(m_treeView, "cursor-changed", G_CALLBACK(OnCursorChanged), this);
    g_signal_connect(m_treeView, "key-press-event", G_CALLBACK(OnKeyPress), this);
}

// The blank child gives its parent an expander before the parent is read. It is marked loaded, so
// OnRowExpanded never tries to fill it.
void CExploreCtrl::AddPlaceholder(GtkTreeIter* parent)
{
    GtkTreeIter child;
    gtk_tree_store_append(m_store, &child, parent);
    gtk_tree_store_set(m_store, &child, kColName, "", kColHeight, kRowHeight, kColLoaded, TRUE, -1);
}

void CExploreCtrl::RemoveChildren(GtkTreeIter* parent)
{
    GtkTreeIter child;
    while (gtk_tree_model_iter_children(GTK_TREE_MODEL(m_store), &child, parent))
        gtk_tree_store_remove(m_store, &child);
}

// Loaded rows are left alone, including every row FillRow has filled, so collapsing and reopening
// a folder does not reread it.
void CExploreCtrl::OnRowExpanded(GtkTreeView*, GtkTreeIter* iter, GtkTreePath*, gpointer self)
{
    CExploreCtrl* explorer = static_cast<CExploreCtrl*>(self);
    gboolean loaded = TRUE;
    gtk_tree_model_get(GTK_TREE_MODEL(explorer->m_store), iter, kColLoaded, &loaded, -1);
    if (!loaded)
        explorer->FillRow(iter);
}

void CExploreCtrl::FillRow(GtkTreeIter* iter)
{
    GtkTreeModel* model = GTK_TREE_MODEL(m_store);
    const std::string path = StringColumn(model, iter, kColFullPath);
    // Marked first: the expansion below must not read the row again.
    gtk_tree_store_set(m_store, iter, kColLoaded, TRUE, -1);
    RemoveChildren(iter);
    if (path == kRootName)
        FillRoot(iter);
    else
        FillFolder(iter, path);
    // Expanded once the real children are in, so they show open. The row-expanded this emits finds
    // the row loaded and does nothing, and an empty folder is left with no children at all.
    GtkTreePath* treePath = gtk_tree_model_get_path(model, iter);
    gtk_tree_view_expand_row(GTK_TREE_VIEW(m_treeView), treePath, FALSE);
    gtk_tree_path_free(treePath);
}

// Volumes come first, then discs, each numbered from 1 up to the first missing folder. Each row's
// label comes from the volume list or the disc list respectively.
void CExploreCtrl::FillRoot(GtkTreeIter* root)
{
    for (const std::string& point : ListMountFolders(EnvPath("/mnt/P")))
        AddMountRow(root, point, EnvPath("/mnt/volinfo"), m_volume);
    for (const std::string& point : ListMountFolders(EnvPath("/mnt/CD")))
        AddMountRow(root, point, EnvPath("/mnt/volcdrominfo"), m_disc);
}

void CExploreCtrl::AddMountRow(GtkTreeIter* parent, const std::string& mountPoint, const std::string& listFile,
                               GdkPixbuf* picture)
{
    GtkTreeIter row;
    gtk_tree_store_append(m_store, &row, parent);
    // Each mount row starts unread with a placeholder, and its full path is the mount point
    // FillFolder will list.
    gtk_tree_store_set(m_store, &row, kColName, MountLabel(listFile, mountPoint).c_str(), kColUnused, FALSE,
                       kColHeight, kRowHeight, kColClosedPicture, picture, kColExpandedPicture, picture,
                       kColCollapsedPicture, picture, kColFullPath, mountPoint.c_str(), kColLoaded, FALSE, -1);
    AddPlaceholder(&row);
}

void CExploreCtrl::FillFolder(GtkTreeIter* row, const std::string& folder)
{
    // The prefix matches disc mount points and every folder inside them. UpdateCD runs before the
    // folder is read.
    if (!g_discsRefreshed && folder.compare(0, EnvPath("/mnt/CD").size(), EnvPath("/mnt/CD")) == 0) {
        UpdateCD();
        g_discsRefreshed = true;
    }
    // Entries arrive sorted, folders first. Folders with entries start unread with a placeholder,
    // while empty folders and files become loaded leaf rows.
    for (const ExplorerEntry& entry : ReadExplorerFolder(folder, m_listFiles)) {
        GdkPixbuf* closed = entry.folder ? m_closedFolder : m_file;
        GdkPixbuf* open = entry.folder ? m_openFolder : m_file;
        GtkTreeIter child;
        gtk_tree_store_append(m_store, &child, row);
        gtk_tree_store_set(m_store, &child, kColName, entry.name.c_str(), kColUnused, FALSE, kColHeight,
                           kRowHeight, kColClosedPicture, closed, kColExpandedPicture, open, kColCollapsedPicture,
                           closed, kColFullPath, entry.fullPath.c_str(), kColLoaded, entry.hasChildren ? FALSE : TRUE,
                           -1);
        if (entry.hasChildren)
            AddPlaceholder(&child);
    }
}

// Only double presses act: they toggle the row under the pointer, and expanding an unread row
// fills it through OnRowExpanded.
gboolean CExploreCtrl::OnButtonPress(GtkWidget* view, GdkEventButton* event, gpointer)
{
    if (event->type != GDK_2BUTTON_PRESS)
        return FALSE;
    GtkTreePath* path = nullptr;
    if (!gtk_tree_view_get_path_at_pos(GTK_TREE_VIEW(view), static_cast<int>(event->x), static_cast<int>(event->y),
                                       &path, nullptr, nullptr, nullptr))
        return FALSE;
    if (gtk_tree_view_row_expanded(GTK_TREE_VIEW(view), path))
        gtk_tree_view_collapse_row(GTK_TREE_VIEW(view), path);
    else
        gtk_tree_view_expand_row(GTK_TREE_VIEW(view), path, FALSE);
    gtk_tree_path_free(path);
    return FALSE; // the view still handles the click
}

void CExploreCtrl::OnCursorChanged(GtkTreeView*, gpointer self)
{
    CExploreCtrl* explorer = static_cast<CExploreCtrl*>(self);
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // With nothing selected, the last copied path and name stay as they were, yet the callback is
    // still told.
    if (explorer->m_selection && gtk_tree_selection_get_selected(explorer->m_selection, &model, &iter)) {
        explorer->m_selectedPath = StringColumn(model, &iter, kColFullPath);
        explorer->m_selectedName = StringColumn(model, &iter, kColName);
    }
    if (explorer->m_callback)
        explorer->m_callback->RowChangeCallBack();
}

gboolean CExploreCtrl::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    CExploreCtrl* explorer = static_cast<CExploreCtrl*>(self);
    // Left and Right collapse or expand the selected row and stop there; every other key goes on
    // to the view.
    if (event->keyval == GDK_Left) {
        explorer->ToggleSelected(false);
        return TRUE;
    }
    if (event->keyval == GDK_Right) {
        explorer->ToggleSelected(true);
        return TRUE;
    }
    return FALSE;
}

// Does nothing when no row is selected. Expanding an unread row fills it through OnRowExpanded.
void CExploreCtrl::ToggleSelected(bool expand)
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (!m_selection || !gtk_tree_selection_get_selected(m_selection, &model, &iter))
        return;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    if (expand)
        gtk_tree_view_expand_row(GTK_TREE_VIEW(m_treeView), path, FALSE);
    else
        gtk_tree_view_collapse_row(GTK_TREE_VIEW(m_treeView), path);
    gtk_tree_path_free(path);
}

// Rereads the disc holding the selection: the disc row's label is taken again from the disc list,
// its children are rebuilt from its mount point, and it is left expanded. Nothing happens unless
// the selection sits on or under a disc row whose mount point has a device in the disc list.
void CExploreCtrl::UpdateCtrl()
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter selected;
    if (!m_treeView || !m_selection || !gtk_tree_selection_get_selected(m_selection, &model, &selected))
        return;
    // The disc row is the one right below the root on the selection's way up.
    GtkTreePath* path = gtk_tree_model_get_path(model, &selected);
    // The root is at depth 1 and mount rows at depth 2. A selection at 0:3:1:2 climbs to 0:3,
    // while a selected root stays at depth 1 and fails the test below.
    while (gtk_tree_path_get_depth(path) > 2)
        gtk_tree_path_up(path);
    GtkTreeIter disc;
    const bool onDisc = gtk_tree_path_get_depth(path) == 2 && gtk_tree_model_get_iter(model, &disc, path);
    gtk_tree_path_free(path);
    if (!onDisc)
        return;
    const std::string discPrefix = EnvPath("/mnt/CD");
    const std::string mountPoint = MountPointOfPath(StringColumn(model, &disc, kColFullPath));
    char device[kEnvDeviceBufferSize];
    // A volume row fails the prefix test and is left unchanged.
    if (mountPoint.compare(0, discPrefix.size(), discPrefix) != 0 ||
        !GetDevName(device, sizeof device, mountPoint.c_str()))
        return;
    const std::string label = MountLabel(EnvPath("/mnt/volcdrominfo"), mountPoint);
    // Marked loaded before the refill, so the expansion below does not read the folder a second
    // time.
    gtk_tree_store_set(m_store, &disc, kColName, label.c_str(), kColClosedPicture, m_disc, kColExpandedPicture,
                       m_disc, kColCollapsedPicture, m_disc, kColFullPath, mountPoint.c_str(), kColLoaded, TRUE, -1);
    RemoveChildren(&disc);
    // May run UpdateCD if no disc folder was read since the last InitCtrl.
    FillFolder(&disc, mountPoint);
    GtkTreePath* discPath = gtk_tree_model_get_path(model, &disc);
    gtk_tree_view_expand_row(GTK_TREE_VIEW(m_treeView), discPath, FALSE);
    gtk_tree_path_free(discPath);
}
