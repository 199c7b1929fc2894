/*
 * Drives a GTK test from inside the main loop it is testing: a 50 ms GLib timeout walks a list of
 * steps strictly in order, and each step has an optional ready predicate and an optional action. A
 * step whose predicate stays false past the stretched per-step timeout records its description as
 * stuck, stops the timer and destroys up to four modal dialogs so the driven loop can return. Once
 * that loop has ended, CheckAfterClose lets trailing check-only steps count as done. The free
 * helpers find a mapped dialog by title, read its message, press a response button or a tree row,
 * test row visibility and sensitivity, and save widget snapshots.
 */
#include "CloneGuiDriver.h"

#include <sys/stat.h>

#include <cstring>

#include "GuiEvents.h"
#include "GuiWait.h"
#include "ModalDialogAnswerer.h"
#include "PixelSnapshot.h"

// The timer starts here, so the driver has to exist before the loop it drives is entered; the
// first step's clock also starts now, and the timeout passes through gui_wait::Stretched before
// being stored.
CloneGuiDriver::CloneGuiDriver(std::vector<CloneGuiStep> steps, int stepTimeoutMs)
    : steps_(std::move(steps)), stepTimeoutMs_(gui_wait::Stretched(stepTimeoutMs)), stepStarted_(g_get_monotonic_time())
{
    // The id is kept so the destructor can remove a timer that is still pending; Tick sets it to 0
    // whenever it returns FALSE, because GLib then removes the source itself.
    source_ = g_timeout_add(50, Tick, this);
}

CloneGuiDriver::~CloneGuiDriver()
{
    // Zero means Tick already ended the source, and removing that id again would name a source
    // that no longer exists.
    if (source_ != 0)
        g_source_remove(source_);
}

// Skips trailing steps that have no action and whose predicate holds now, or that have none, for
// steps the timer never reached before the loop ended; it stops at the first step with an action
// or a false predicate, and does nothing after a stuck run.
void CloneGuiDriver::CheckAfterClose()
{
    while (stuck_.empty() && next_ < steps_.size() && !steps_[next_].act &&
           (!steps_[next_].ready || steps_[next_].ready()))
        ++next_;
}

// Handles at most one step per tick; TRUE keeps the 50 ms timer polling, and FALSE ends it.
gboolean CloneGuiDriver::Tick(gpointer self)
{
    CloneGuiDriver* d = static_cast<CloneGuiDriver*>(self);
    // All steps taken: the source id is cleared before returning FALSE, so the destructor does not
    // remove it again.
    if (d->next_ >= d->steps_.size()) {
        d->source_ = 0;
        return FALSE;
    }
    CloneGuiStep& step = d->steps_[d->next_];
    if (step.ready && !step.ready()) {
        // Monotonic time is in microseconds, hence the factor 1000 on the millisecond timeout:
        // 5000 ms allows 5,000,000 µs from stepStarted_.
        if (g_get_monotonic_time() - d->stepStarted_ > gint64(d->stepTimeoutMs_) * 1000) {
            d->stuck_ = step.what;
            d->source_ = 0;
            // Closes the top dialog, then whatever is left, so the run returns.
            for (int i = 0; i < 4; ++i)
                if (GtkDialog* dialog = ModalDialogAnswerer::FindModalDialog())
                    gtk_widget_destroy(GTK_WIDGET(dialog));
            // next_ is left on the stuck step, so the remaining steps are never run.
            return FALSE;
        }
        return TRUE;
    }
    // The step is counted and the next step's clock reset before the action runs, so the time the
    // action takes counts against the next step's timeout.
    ++d->next_;
    d->stepStarted_ = g_get_monotonic_time();
    if (step.act)
        step.act();
    return TRUE;
}

// Returns the last mapped GtkDialog among the toplevels whose title matches exactly, or nullptr;
// only the list is freed, not the windows in it.
GtkWidget* VisibleDialog(const char* title)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next) {
        GtkWidget* window = GTK_WIDGET(w->data);
        const char* t = gtk_window_get_title(GTK_WINDOW(window));
        if (GTK_IS_DIALOG(window) && GTK_WIDGET_MAPPED(window) && t != nullptr && std::strcmp(t, title) == 0)
            found = window;
    }
    g_list_free(windows);
    return found;
}

namespace {
// Walks every child depth first, internal ones included through forall, and keeps the longest
// label text that is not directly inside a button, so captions such as "Yes" never beat the
// message; among equal lengths the first found stays.
void CollectLabels(GtkWidget* widget, gpointer out)
{
    if (GTK_IS_LABEL(widget)) {
        std::string& text = *static_cast<std::string*>(out);
        const char* own = gtk_label_get_text(GTK_LABEL(widget));
        if (own != nullptr && std::strlen(own) > text.size() && GTK_IS_BUTTON(gtk_widget_get_parent(widget)) == FALSE)
            text = own;
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), CollectLabels, out);
    }
}
} // namespace

// An empty string stands for a null dialog or a dialog without any label.
std::string MessageText(GtkWidget* dialog)
{
    std::string text;
    if (dialog != nullptr)
        CollectLabels(dialog, &text);
    return text;
}

// Nothing is clicked when the dialog has no button for that response.
void ClickDialogResponse(GtkWidget* dialog, int response)
{
    if (GtkWidget* button = ModalDialogAnswerer::ButtonForResponse(GTK_DIALOG(dialog), response))
        gui_events::Click(button);
}

// Presses the centre of column 1 of a top-level row with synthesized pointer events; the view
// needs at least two columns.
void ClickTreeRow(GtkWidget* treeView, int row)
{
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    // A row below the list's visible part is scrolled to first: a click there would
    // land on nothing.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(treeView), path, nullptr, FALSE, 0, 0);
    // The cell area is read only after the scroll has been processed, so it reflects the new
    // scroll position.
    gui_wait::Settle();
    GdkRectangle cell;
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(treeView), 1);
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(treeView), path, column, &cell);
    gtk_tree_path_free(path);
    int x = 0, y = 0;
    // The cell area is in bin-window coordinates while the pointer is placed relative to the
    // widget, which also contains the column headers.
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(treeView), cell.x + cell.width / 2,
                                                      cell.y + cell.height / 2, &x, &y);
    gui_events::MovePointerTo(treeView, x, y);
    gui_events::PressButton(1);
    gui_events::ReleaseButton(1);
}

// False for a null or unmapped view, a view without a model, or a row past the top-level rows (row
// 4 of four rows is false); otherwise a cell height above 0 is taken to mean the row is laid out.
bool TreeRowShown(GtkWidget* treeView, int row)
{
    if (treeView == nullptr || !GTK_WIDGET_MAPPED(treeView))
        return false;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(treeView));
    if (model == nullptr || gtk_tree_model_iter_n_children(model, nullptr) <= row)
        return false;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(treeView), path, gtk_tree_view_get_column(GTK_TREE_VIEW(treeView), 1),
                                &cell);
    gtk_tree_path_free(path);
    return cell.height > 0;
}

void SaveArtifact(GtkWidget* widget, const std::string& name)
{
    const std::string folder = RVD_ARTIFACTS_DIR;
    // The result of mkdir is ignored, so a folder that already exists does not stop the snapshot.
    mkdir(folder.c_str(), 0755);
    PixelSnapshot shot = PixelSnapshot::OfWidget(widget);
    shot.SaveForInspection((folder + "/" + name).c_str());
}

// A null widget counts as insensitive, and the macro also needs every ancestor to be sensitive.
bool Sensitive(GtkWidget* widget)
{
    return widget != nullptr && GTK_WIDGET_IS_SENSITIVE(widget);
}
