/*
 * Builds and runs the restore wizard's target-disk page: a title strip, a list of disks, a bar
 * with the chosen disk's partitions and a colour legend, all packed into the wizard's function
 * area by the constructor. FillList puts one row in the store for each present disk, and each row
 * keeps its disk number in a hidden column, so SelectedDisk and RowOfDisk can map between rows and
 * disk numbers across gaps. Which disk is preselected, whether Next is allowed and why not are
 * m_logic's decisions; the page passes it the selected disk and redraws the title with its reason.
 * m_filling keeps fills and cursor moves made by the code from reaching the logic as user choices.
 */
#include "CSelectTargetDiskPage.h"

#include "CDiskPanel.h"
#include "CScrollBar.h"
#include "ConsoleMessage.h"
#include "IWizard.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "ResPicture.h"
#include "RestorePagePosition.h"
#include "TagRestoreInfo.h"

namespace {

// Column indices of m_store in order; kColDisk is stored but never shown, and kColCount gives the
// store's column count.
enum { kColIcon, kColDrive, kColCapacity, kColModel, kColInterface, kColDisk, kColCount };

// A fixed-width text column; an expanding one takes the width the others leave, and
// ends a text longer than that with "...".
void AddTextColumn(GtkWidget* list, const char* title, int column, int width, bool expand = false)
{
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    if (expand)
        g_object_set(text, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
    GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(title, text, "text", column, nullptr);
    // Fixed sizing takes the given width rather than measuring the rows, so long models do not
    // widen their column; the user can still drag it because it is resizable.
    gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(c, width);
    gtk_tree_view_column_set_expand(c, expand ? TRUE : FALSE);
    gtk_tree_view_column_set_resizable(c, TRUE);
    gtk_tree_view_column_set_clickable(c, TRUE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list), c);
}

} // namespace

// m_logic gets a ConsoleMessage on the wizard's dialog; the list stays empty until InitPage calls
// FillList.
CSelectTargetDiskPage::CSelectTargetDiskPage(IWizard* wizard)
    : CBaseWizardPage(wizard), m_logic(wizard, ConsoleMessage(wizard->GetDlg())), m_scroll(new CScrollBar)
{
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    m_title = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_title, 640, 30);
    g_signal_connect(m_title, "expose_event", G_CALLBACK(DisplayText), this);
    gtk_box_pack_start(GTK_BOX(box), m_title, FALSE, FALSE, 0);

    // The types must follow the enum order: a pixbuf for the icon, four strings, then an int for
    // the disk number that SelectedDisk and RowOfDisk read back.
    m_store = gtk_list_store_new(kColCount, GDK_TYPE_PIXBUF, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                 G_TYPE_STRING, G_TYPE_INT);
    m_list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_store));
    GtkCellRenderer* icon = gtk_cell_renderer_pixbuf_new();
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    // The icon and the drive name share one column, unlike the text-only columns that
    // AddTextColumn makes.
    GtkTreeViewColumn* drive = gtk_tree_view_column_new();
    gtk_tree_view_column_set_title(drive, "Drive");
    gtk_tree_view_column_pack_start(drive, icon, FALSE);
    gtk_tree_view_column_add_attribute(drive, icon, "pixbuf", kColIcon);
    gtk_tree_view_column_pack_start(drive, text, TRUE);
    gtk_tree_view_column_add_attribute(drive, text, "text", kColDrive);
    gtk_tree_view_column_set_sizing(drive, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_fixed_width(drive, 110);
    gtk_tree_view_append_column(GTK_TREE_VIEW(m_list), drive);
    AddTextColumn(m_list, "Capacity", kColCapacity, 110);
    // The model names the disk ("Disk image demo-disk-0.img"): it gets the list's spare width.
    AddTextColumn(m_list, "Model", kColModel, 190, true);
    AddTextColumn(m_list, "Interface", kColInterface, 110);
    g_signal_connect(m_list, "cursor-changed", G_CALLBACK(RowChangedCallBack), this);

    GtkWidget* scrolled = m_scroll->GetScrollBarWidget();
    m_scroll->SetScrollBarPolicy(scrolled, GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scrolled), m_list);
    gtk_widget_set_size_request(scrolled, 640, 200);
    gtk_box_pack_start(GTK_BOX(box), scrolled, FALSE, FALSE, 0);

    // Stays empty until ShowDiskBar packs a disk's panel into it, so the legend sits directly
    // under the list until then.
    m_barBox = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), m_barBox, FALSE, FALSE, 0);
    m_legend = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_legend, 640, 40);
    g_signal_connect(m_legend, "expose_event", G_CALLBACK(DisplayIconColor), this);
    gtk_box_pack_start(GTK_BOX(box), m_legend, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(GetFunctionArea()), box, TRUE, TRUE, 0);
}

CSelectTargetDiskPage::~CSelectTargetDiskPage()
{
    // Drops the reference that gtk_list_store_new returned; the tree view holds its own reference
    // to the model.
    if (m_store != nullptr)
        g_object_unref(m_store);
}

void CSelectTargetDiskPage::FillList()
{
    // Stays set across the clear and the appends, so any cursor-changed signal they raise is
    // ignored by RowChangedCallBack.
    m_filling = true;
    gtk_list_store_clear(m_store);
    // Loaded once and set on every row, each of which keeps its own reference, so the page's
    // reference is dropped after the loop; a failed load gives null and rows without an icon.
    GdkPixbuf* icon = gdk_pixbuf_new_from_file("../res/disk-16x16.png", nullptr);
    const int count = m_logic.DiskCount();
    // Example: with disks 0 and 2 present and disk 1 absent, rows 0 and 1 hold disk numbers 0 and
    // 2.
    for (int d = 0; d < count; ++d) {
        // A disk that is not there can take no restore: it gets no row, and the rows
        // after it keep their disks' numbers.
        if (!m_logic.DiskPresent(d))
            continue;
        const _KS_DISK_INFO disk = m_logic.DiskRecord(d);
        std::string interfaceText;
        GetDiskInterfaceType(static_cast<_Interface_Type>(disk.InterfaceType), interfaceText);
        GtkTreeIter row;
        gtk_list_store_append(m_store, &row);
        // Capacity assumes 512-byte sectors: 1000 sectors are passed as 512000 bytes.
        gtk_list_store_set(m_store, &row, kColIcon, icon, kColDrive, DiskName(static_cast<unsigned long long>(d)).c_str(),
                           kColCapacity, GetFileSizeString(static_cast<long long>(disk.TotalSectors * 512)).c_str(),
                           kColModel, disk.ModelName, kColInterface, interfaceText.c_str(), kColDisk, d, -1);
    }
    if (icon != nullptr)
        g_object_unref(icon);
    m_filling = false;
}

int CSelectTargetDiskPage::SelectedDisk() const
{
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_list));
    // An empty list or no chosen row gives -1.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter))
        return -1;
    int disk = -1;
    gtk_tree_model_get(model, &iter, kColDisk, &disk, -1);
    return disk;
}

int CSelectTargetDiskPage::RowOfDisk(int disk) const
{
    GtkTreeIter iter;
    int row = 0;
    // Walks the store from the top, counting rows; in the example above, disk 2 is found at row 1
    // and disk 1 gives -1.
    for (gboolean more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(m_store), &iter); more;
         more = gtk_tree_model_iter_next(GTK_TREE_MODEL(m_store), &iter), ++row) {
        int listed = -1;
        gtk_tree_model_get(GTK_TREE_MODEL(m_store), &iter, kColDisk, &listed, -1);
        if (listed == disk)
            return row;
    }
    return -1;
}

void CSelectTargetDiskPage::ShowDiskBar(int disk)
{
    // reset deletes the previous panel; the old widgets are removed from m_barBox before the new
    // one is packed, so only one bar shows.
    m_bar.reset(new CDiskPanel);
    m_bar->InitOneDiskPanel(static_cast<unsigned long long>(disk), 0, 640);
    gtk_container_foreach(GTK_CONTAINER(m_barBox), [](GtkWidget* w, gpointer box) {
        gtk_container_remove(GTK_CONTAINER(box), w);
    }, m_barBox);
    // A panel with no widget leaves the box empty.
    if (GtkWidget* bar = m_bar->GetDiskPanel()) {
        gtk_box_pack_start(GTK_BOX(m_barBox), bar, FALSE, FALSE, 0);
        gtk_widget_show_all(m_barBox);
    }
}

void CSelectTargetDiskPage::InitPage()
{
    // The list is refilled only when the wizard arrives from the image partition page; arriving
    // from any other page keeps the rows it already has.
    const bool fromImagePage = m_wizard->GetParam()->nLastPage == RESTORE_PAGE_IMAGE_PARTITION;
    if (fromImagePage)
        FillList();
    const int disk = m_logic.InitPage();
    // A disk that has no row, because it is absent or the list was never filled, gets no cursor
    // and no bar.
    const int row = disk >= 0 ? RowOfDisk(disk) : -1;
    if (row >= 0) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        // Guarding this cursor move keeps it from reaching RowChanged; the bar is shown directly
        // below instead.
        m_filling = true;
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(m_list), path, nullptr, FALSE);
        m_filling = false;
        gtk_tree_path_free(path);
        ShowDiskBar(disk);
    }
    if (GtkWidget* dlg = m_wizard->GetDlg())
        gtk_widget_queue_draw(dlg);
}

void CSelectTargetDiskPage::RowChangedCallBack(GtkTreeView*, gpointer self)
{
    auto* page = static_cast<CSelectTargetDiskPage*>(self);
    if (page->m_filling)
        return;
    const int disk = page->SelectedDisk();
    if (disk >= 0)
        page->ShowDiskBar(disk);
    // RowChanged is called even with -1, and the title is redrawn so its reason text follows the
    // new choice.
    page->m_logic.RowChanged(disk);
    gtk_widget_queue_draw(page->m_title);
}

int CSelectTargetDiskPage::UpDate()
{
    if (GtkWidget* head = m_wizard->GetHeadBox())
        gtk_widget_hide(head);
    if (GtkWidget* container = m_wizard->GetContainer())
        gtk_widget_set_size_request(container, 640, 430);
    // The head box is hidden and the container sized to 640x430 before the logic decides; its
    // result is returned unchanged.
    return m_logic.UpDate(SelectedDisk());
}

void CSelectTargetDiskPage::OnNextClicked()
{
    // The frame is set up for the next page only once the logic lets the wizard go
    // on: a refused disk leaves the head, the page's size and the Next label as they
    // were, and the reason shown.
    if (!m_logic.PrepareNext(SelectedDisk())) {
        gtk_widget_queue_draw(m_title);
        return;
    }
    if (GtkWidget* head = m_wizard->GetHeadBox())
        gtk_widget_hide(head);
    if (GtkWidget* container = m_wizard->GetContainer())
        gtk_widget_set_size_request(container, 640, 430);
    m_wizard->OnNext();
}

void CSelectTargetDiskPage::OnHelpClicked() { m_wizard->OnHelp(); }
// Going back to the image partition page means that the next InitPage refills the list.
void CSelectTargetDiskPage::OnBackClicked() { m_wizard->SetCurrentPage(RESTORE_PAGE_IMAGE_PARTITION); }
void CSelectTargetDiskPage::OnQuitClicked() { m_wizard->DestoryDlg(); }

gboolean CSelectTargetDiskPage::DisplayText(GtkWidget* widget, GdkEventExpose*, gpointer self)
{
    cairo_t* cr = gdk_cairo_create(widget->window);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "SimSun", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // A drawing area has its own window: its origin is 0, 0, whatever its allocation.
    const char* title = "Select a hard disk drive to restore";
    cairo_move_to(cr, 0, 15);
    cairo_show_text(cr, title);
    // Why Next stays off for the chosen disk, beside the title.
    if (const char* reason = static_cast<CSelectTargetDiskPage*>(self)->m_logic.Reason()) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, title, &extents);
        cairo_set_source_rgb(cr, 0.8, 0, 0);
        cairo_move_to(cr, extents.x_advance + 24, 15);
        cairo_show_text(cr, reason);
    }
    cairo_destroy(cr);
    return FALSE;
}

gboolean CSelectTargetDiskPage::DisplayIconColor(GtkWidget* widget, GdkEventExpose*, gpointer)
{
    cairo_t* cr = gdk_cairo_create(widget->window);
    // Drawn in the drawing area's own window, whose origin is 0, 0: the allocation's
    // x and y would place the legend off its visible part.
    const GtkAllocation& a = widget->allocation;
    cairo_set_source_rgb(cr, 0.902, 0.918, 0.863);
    // The fill leaves a 6-pixel margin on the left, and the legend picture is painted 5 pixels
    // down inside it.
    cairo_rectangle(cr, 6, 0, a.width - 6, a.height);
    cairo_fill(cr);
    PaintResPicture(cr, "../res/partition-color.png", 6, 5);
    cairo_destroy(cr);
    return FALSE;
}
