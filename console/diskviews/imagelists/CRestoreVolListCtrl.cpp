/*
 * Fills a tree store with one row per disk of an image version and, under it, a row per volume
 * plus an optional "MBR and Track 0" row, then lets a click or the space key check rows. Volume
 * rows keep a pointer into m_records in COL_RECORD, so the records and the store are replaced
 * together on each InitList. A toggle goes through ToggleRow under the one-volume-or-one-disk
 * rule, and a toggle it reports as made records the row's disk as the source disk. Each handled
 * press or key reports to the page how many rows sit under the disk it touched.
 */
#include "CRestoreVolListCtrl.h"

#include <cstring>
#include <string>

#include "ListKeys.h"
#include "RecoveryEnv.h"
#include "ListText.h"

namespace {

// Tells the shared base which store columns hold the row height, disk title, disk and partition
// numbers, check mark, record pointer and type, by this list's own column positions.
const ImageListColumns kRestoreColumns{CRestoreVolListCtrl::COL_HEIGHT, CRestoreVolListCtrl::COL_TITLE,
                                       CRestoreVolListCtrl::COL_DISK,   CRestoreVolListCtrl::COL_PART,
                                       CRestoreVolListCtrl::COL_CHECKED, CRestoreVolListCtrl::COL_RECORD,
                                       CRestoreVolListCtrl::COL_TYPE};
const char* const kMbrRowText = "MBR and Track 0";

} // namespace

CRestoreVolListCtrl::CRestoreVolListCtrl(bool showCheckBoxes) : CImageVolListBase(showCheckBoxes, kRestoreColumns) {}

int CRestoreVolListCtrl::InitList(ITasque* cmd, const char* path, _KS_VERSION* version)
{
    // The command is kept and all per-fill state is reset, so a second fill starts with nothing
    // checked and no source disk.
    m_command = cmd;
    m_checked.clear();
    m_diskCount = 0;
    m_sourceDisk = kNoSourceDisk;
    GtkTreeStore* store =
        gtk_tree_store_new(COL_COUNT, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                           G_TYPE_STRING, G_TYPE_STRING, G_TYPE_INT, G_TYPE_STRING, G_TYPE_BOOLEAN, G_TYPE_INT,
                           G_TYPE_INT, G_TYPE_INT, G_TYPE_POINTER);
    // The old view goes before its records: its rows point into them.
    InstallTreeView(store, COL_HEIGHT);
    // Restore group, with no count or failure wanted: a set that cannot be listed gives an empty
    // tree. The vector is not resized after this, so the COL_RECORD pointers taken below stay
    // valid until the next fill.
    m_records = FetchImageVolumes(cmd, path, version, false, nullptr);
    for (const ImageDiskVolumes& disk : GroupImageVolumes(m_records)) {
        GtkTreeIter root;
        gtk_tree_store_append(store, &root, nullptr);
        // Named as every page names a disk.
        const std::string title = DiskName(static_cast<unsigned long long>(disk.disk));
        // Disk rows are taller (30 against 16) and carry partition -1 and a null record.
        gtk_tree_store_set(store, &root, COL_PARTITION, "", COL_TYPE, "", COL_SIZE, "", COL_USED, "", COL_UNUSED, "",
                           COL_PRILOG, "", COL_HEIGHT, 30, COL_TITLE, title.c_str(), COL_FLAG, FALSE, COL_DISK,
                           disk.disk, COL_PART, -1, COL_CHECKED, 0, COL_RECORD, nullptr, -1);
        ++m_diskCount;
        for (size_t index : disk.records) {
            _KS_VOLUME* volume = &m_records[index];
            // true writes "0.00KB" as Unused when the used count exceeds the total, instead of a
            // negative size.
            const VolumeRowTexts texts = ImageVolumeRowTexts(*volume, true);
            GtkTreeIter child;
            gtk_tree_store_append(store, &child, &root);
            gtk_tree_store_set(store, &child, COL_PARTITION, texts.partition.c_str(), COL_TYPE, texts.type.c_str(),
                               COL_SIZE, texts.size.c_str(), COL_USED, texts.used.c_str(), COL_UNUSED,
                               texts.unused.c_str(), COL_PRILOG, texts.priLog.c_str(), COL_HEIGHT, 16, COL_FLAG, FALSE,
                               COL_DISK, static_cast<int>(volume->DiskNumber), COL_PART,
                               static_cast<int>(volume->PartitionNumber), COL_CHECKED, 0, COL_RECORD, volume, -1);
        }
        if (m_addMbrRow) {
            GtkTreeIter mbr;
            gtk_tree_store_append(store, &mbr, &root);
            // The boot-record row carries kMbrRowPartition, beyond any 16-bit partition number,
            // and a null record, so selecting it gives no volume.
            gtk_tree_store_set(store, &mbr, COL_PARTITION, kMbrRowText, COL_TYPE, kMbrRowText, COL_SIZE, " ", COL_USED,
                               " ", COL_UNUSED, " ", COL_PRILOG, " ", COL_TITLE, " ", COL_HEIGHT, 16, COL_FLAG, FALSE,
                               COL_DISK, disk.disk, COL_PART, kMbrRowPartition, COL_CHECKED, 0, COL_RECORD, nullptr,
                               -1);
        }
    }
    gtk_tree_view_expand_all(GTK_TREE_VIEW(GetTreeView()));
    AppendColumn("Partition", COL_PARTITION, 0.0f, 0.0f, 140, 0);
    AppendColumn("Type", COL_TYPE, 0.0f, 0.0f, 100, 0);
    AppendColumn("Size", COL_SIZE, 1.0f, 1.0f, 80, 0);
    AppendColumn("Used", COL_USED, 1.0f, 1.0f, 80, 0);
    AppendColumn("Unused", COL_UNUSED, 1.0f, 1.0f, 70, 0);
    AppendColumn("Pri/Log", COL_PRILOG, 0.0f, 0.0f, 110, 0);
    AppendColumn(" ", COL_LAST, 0.0f, 0.0f, 1, 0);
    // Always 0: a set that cannot be listed leaves the tree empty rather than failing.
    return 0;
}

unsigned long CRestoreVolListCtrl::GetSelectedVol(_KS_VOLUME& out) const
{
    const _KS_VOLUME* record = SelectedRecord();
    // Rows with a null record, such as the disk and boot-record rows, give kNoSelectedVolume; a
    // volume row's record is copied whole.
    if (record == nullptr)
        return kNoSelectedVolume;
    std::memcpy(&out, record, sizeof out);
    return 0;
}

void CRestoreVolListCtrl::SetSelectedDriveLetter(GtkTreeIter* iter, const char* text)
{
    // The iterator is checked against the current store first, since it may belong to an earlier
    // fill.
    if (Store() != nullptr && iter != nullptr && gtk_tree_store_iter_is_valid(Store(), iter))
        gtk_tree_store_set(Store(), iter, COL_PARTITION, text, -1);
}

void CRestoreVolListCtrl::Toggle(GtkTreeIter* iter)
{
    // Only a toggle ToggleRow reports as made moves the source disk; checking a row under disk
    // number 2 sets it to 2.
    if (ToggleRow(iter, COL_CHECKED, CheckRule::OneVolumeOrOneDisk))
        m_sourceDisk = IntAt(iter, COL_DISK);
}

int CRestoreVolListCtrl::RowsUnderDiskOf(GtkTreeIter* iter) const
{
    // A volume or boot-record row counts the rows of its parent disk; a disk row counts its own. A
    // disk with three volumes and the boot-record row gives 4.
    GtkTreeIter disk = *iter;
    GtkTreeIter parent;
    if (gtk_tree_model_iter_parent(Model(), &parent, iter))
        disk = parent;
    return gtk_tree_model_iter_n_children(Model(), &disk);
}

void CRestoreVolListCtrl::Notify(int rows) const
{
    NotifyRowChecked();
    if (m_rowChanged != nullptr)
        m_rowChanged->RestoreInfoListRowChangedCallBack(rows);
}

gboolean CRestoreVolListCtrl::OnButtonPress(GdkEventButton* event)
{
    // Presses outside the rows area, such as on column headers, are left to the view.
    if (GetTreeView() == nullptr || event->window != gtk_tree_view_get_bin_window(GTK_TREE_VIEW(GetTreeView())))
        return FALSE;
    // The toolkit adds a double- and triple-press event after the presses of a quick
    // second click: the presses themselves have been handled.
    if (event->type != GDK_BUTTON_PRESS)
        return TRUE;
    // A press with another button, or below the last row, still notifies, with 0 rows.
    int rows = 0;
    GtkTreeIter iter;
    if (event->button == 1 && IterAtEvent(event, &iter)) {
        // The view's own handling does not run: the list selects the row itself.
        GtkTreePath* path = gtk_tree_model_get_path(Model(), &iter);
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(GetTreeView()), path, nullptr, FALSE);
        gtk_tree_path_free(path);
        Toggle(&iter);
        rows = RowsUnderDiskOf(&iter);
    }
    Notify(rows);
    return TRUE;
}

void CRestoreVolListCtrl::OnListKey(unsigned keyval)
{
    GtkTreeIter iter;
    const bool selected = SelectedIter(&iter);
    if (ListKeyIsSpace(keyval) && selected)
        Toggle(&iter);
    // Every key reaching this method notifies, with 0 rows when nothing is selected.
    Notify(selected ? RowsUnderDiskOf(&iter) : 0);
}
