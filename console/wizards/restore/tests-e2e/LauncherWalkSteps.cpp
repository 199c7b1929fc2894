/*
 * Drives the restore wizard the way a user would, for walks started from the console's launcher. A
 * walk is a list of CloneGuiStep entries, each with a name, a condition to wait for and an action.
 * WalkTheRestoreWizard hands the list to a CloneGuiDriver, starts the restore from the launcher,
 * and reports where the walk stuck along with the log lines written meanwhile. The row helpers
 * walk a tree view's model to find a path, then reach that row with a click or with arrow keys.
 * ScreenBehind compares what the screen shows with a fresh drawing of the window, and
 * JudgedOnScreen runs that check before each step acts. The remaining helpers build disk images
 * and links with shell tools.
 */
#include "LauncherWalkSteps.h"

#include <gdk/gdkkeysyms.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CChkImgWizard.h"
#include "CDeviceList.h"
#include "CLogWriter.h"
#include "COperationLauncher.h"
#include "CEditPartitionPage.h"
#include "CReadImageFilePartitionPage.h"
#include "CRestoreVolListCtrl.h"
#include "CSelectImageFilePage.h"
#include "CSelectTargetDiskPage.h"
#include "CSelectTargetPartitionPage.h"
#include "CSpinBtn.h"
#include "CommandOutput.h"
#include "DLG_RESULT.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiWait.h"
#include "PixelSnapshot.h"
#include "WidgetSearch.h"

namespace launcher_walk {

// On checks this for null, but Next and the page accessors below call through it, so they need a
// wizard to be running.
CRestoreWizardDialog* W() { return CRestoreWizardDialog::Running(); }
bool On(int page) { return W() != nullptr && W()->GetCurrentPage() == page; }
GtkWidget* Next() { return W()->GetNextButton(); }

// Next, as a user reaches it: a click when the pointer over the button's middle is
// really over the button (a page that does not fit its window covers the button row),
// else its key (Return), which the wizard routes to Next wherever the focus is.
void PressNext()
{
    GtkWidget* next = Next();
    // The pointer goes to the button's centre in its own coordinates; an 80x30 button puts it at
    // (40, 15).
    gui_events::MovePointerTo(next, next->allocation.width / 2, next->allocation.height / 2);
    gui_wait::Settle(20);
    // The widget that owns the GDK window under the pointer is compared with the button. Anything
    // else there, such as a page overflowing its window, means a click would land on something
    // other than Next.
    GdkWindow* under = gdk_window_at_pointer(nullptr, nullptr);
    gpointer owner = nullptr;
    if (under != nullptr)
        gdk_window_get_user_data(under, &owner);
    if (owner == next) {
        gui_events::Click(next);
        return;
    }
    // Return goes to the dialog, so the dialog takes the focus first.
    gui_events::Focus(W()->GetDlg());
    gui_events::TapKey(GDK_Return);
}

// The row of a tree view whose iterator matches, as a path (null when none).
GtkTreePath* FindRow(GtkWidget* view, const std::function<bool(GtkTreeModel*, GtkTreeIter*)>& matches)
{
    if (view == nullptr)
        return nullptr;
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(view));
    GtkTreePath* found = nullptr;
    // The walk is depth first and looks at a parent before its children, so the first match in
    // display order wins. The caller owns the returned path.
    std::function<void(GtkTreeIter*)> walk = [&](GtkTreeIter* parent) {
        GtkTreeIter child;
        if (!gtk_tree_model_iter_children(model, &child, parent))
            return;
        do {
            if (found == nullptr && matches(model, &child))
                found = gtk_tree_model_get_path(model, &child);
            walk(&child);
        } while (found == nullptr && gtk_tree_model_iter_next(model, &child));
    };
    // With no model there is nothing to walk, and the result is null.
    if (model != nullptr)
        walk(nullptr);
    return found;
}

// Whether a row was found; the path is freed.
bool Found(GtkTreePath* path)
{
    // The path is consumed here, so step conditions can poll a row every time without leaking
    // paths.
    if (path == nullptr)
        return false;
    gtk_tree_path_free(path);
    return true;
}

// Clicks the middle of a row's second column, once the row is laid out and on screen.
bool ClickRow(GtkWidget* view, GtkTreePath* path)
{
    // An unmapped view has no place on screen to click; it and a null path give false without
    // sending any event.
    if (path == nullptr || !GTK_WIDGET_MAPPED(view))
        return false;
    // With use_align FALSE the view scrolls only as far as needed to bring the row into view.
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(view), path, nullptr, FALSE, 0, 0);
    gui_wait::Settle();
    GdkRectangle cell;
    // The area is in bin-window coordinates, and its height is 0 for a row that is not displayed,
    // which the next check turns into false.
    gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 1), &cell);
    if (cell.height <= 0)
        return false;
    int x = 0, y = 0;
    // MovePointerTo takes widget coordinates, so the cell's centre is shifted past the header. A
    // cell at x 100, width 60, y 40, height 20 has its centre at (130, 50) before the shift.
    gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), cell.x + cell.width / 2,
                                                      cell.y + cell.height / 2, &x, &y);
    gui_events::MovePointerTo(view, x, y);
    gui_events::PressButton(1);
    gui_events::ReleaseButton(1);
    return true;
}

// The tree view's cursor is on path.
bool CursorOn(GtkWidget* view, GtkTreePath* path)
{
    // A view with no cursor counts as not being on the path.
    GtkTreePath* cursor = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
    const bool on = cursor != nullptr && gtk_tree_path_compare(cursor, path) == 0;
    if (cursor != nullptr)
        gtk_tree_path_free(cursor);
    return on;
}

// Selects a row as a user does: a click on it, and where the click cannot reach it
// (a list taller than the window shows), the arrow keys from the row the cursor is on.
void SelectRow(GtkWidget* view, GtkTreePath* path)
{
    ClickRow(view, path);
    gui_wait::Settle();
    // Each tap moves toward the target: Down when there is no cursor or the cursor comes before
    // it, Up otherwise. A cursor on 0:2 with target 0:5 takes three Downs. After 80 taps the loop
    // gives up without reporting anything.
    for (int i = 0; i < 80 && !CursorOn(view, path); ++i) {
        GtkTreePath* cursor = nullptr;
        gtk_tree_view_get_cursor(GTK_TREE_VIEW(view), &cursor, nullptr);
        const bool down = cursor == nullptr || gtk_tree_path_compare(cursor, path) < 0;
        if (cursor != nullptr)
            gtk_tree_path_free(cursor);
        gui_events::TapKey(down ? GDK_Down : GDK_Up);
        gui_wait::Settle(20);
    }
}

// Each page accessor casts whatever page object the running wizard holds for that page id to the
// class named.
CReadImageFilePartitionPage* VolumePage()
{
    return static_cast<CReadImageFilePartitionPage*>(W()->GetPageObject(RESTORE_PAGE_IMAGE_PARTITION));
}
CDeviceList* TargetList()
{
    return static_cast<CSelectTargetPartitionPage*>(W()->GetPageObject(RESTORE_PAGE_TARGET_PARTITION))->GetDeviceList();
}
CEditPartitionPage* EditPage()
{
    return static_cast<CEditPartitionPage*>(W()->GetPageObject(RESTORE_PAGE_EDIT_PARTITION));
}

// The stored volume's row by the first sector its partition had.
GtkTreePath* VolumeRow(uint64_t sourceStart)
{
    return FindRow(VolumePage()->GetList()->GetTreeView(), [&](GtkTreeModel* model, GtkTreeIter* iter) {
        gpointer record = nullptr;
        // Each row carries a pointer to its _KS_VOLUME record, and a row with a null record never
        // matches.
        gtk_tree_model_get(model, iter, CRestoreVolListCtrl::COL_RECORD, &record, -1);
        return record != nullptr && static_cast<const _KS_VOLUME*>(record)->PartitionStart == sourceStart;
    });
}

// The target disk's row holding sector `at`: a partition that starts there, or the
// free space around it.
GtkTreePath* TargetRow(int disk, uint64_t at)
{
    CDeviceList* list = TargetList();
    return FindRow(list->GetDeviceListWidget(), [&](GtkTreeModel* model, GtkTreeIter* iter) {
        gboolean isDisk = TRUE;
        int d = -1, p = -1;
        gtk_tree_model_get(model, iter, CDeviceList::COL_IS_DISK, &isDisk, CDeviceList::COL_DISK, &d,
                           CDeviceList::COL_PART, &p, -1);
        // Disk rows, rows of other disks and rows with a negative partition index are skipped.
        if (isDisk || d != disk || p < 0)
            return false;
        __PARTITION_INFO_CMD record{};
        list->FindPartitionData(static_cast<uint64_t>(d), static_cast<uint8_t>(p), record);
        // PartitionType 0 is treated as free space, which matches anywhere in its range: free
        // space at 100000 with 50000 sectors holds 100000 to 149999. A partition matches only
        // where it starts.
        return record.PartitionType == 0 ? record.StartSector <= at && at < record.StartSector + record.SectorCount
                                         : record.StartSector == at;
    });
}

TargetRowState TargetRowStateAt(int disk, uint64_t start, bool freeSpace)
{
    CDeviceList* list = TargetList();
    TargetRowState state;
    // Every row is visited and nothing breaks the loop, so when several rows match, the last one
    // sets disabled. The start must match exactly, even for free space.
    for (const auto& row : list->PartitionRows()) {
        __PARTITION_INFO_CMD record{};
        list->FindPartitionData(static_cast<uint64_t>(row.first), static_cast<uint8_t>(row.second), record);
        if (row.first == disk && (record.PartitionType == 0) == freeSpace && record.StartSector == start) {
            state.shown = true;
            state.disabled = list->IsRowDisabled(row.first, row.second);
        }
    }
    return state;
}

// Types a number into a spin button as a user does: click into it, clear it, type,
// and leave it with Tab (Return would be the wizard's Next). A click that has not yet
// given the entry the focus when the keys come is made again.
void TypeInto(GtkWidget* spin, const std::string& text)
{
    // atof turns "512" into 512, and text with no number into 0.
    const double wanted = std::atof(text.c_str());
    // A click that does not give the entry the focus within 5 s uses up one of the three attempts.
    for (int attempt = 0; attempt < 3; ++attempt) {
        gui_events::Click(spin);
        if (!gui_wait::Until([&] { return gtk_widget_has_focus(spin) != FALSE; }, 5000))
            continue;
        gui_events::TapKey(GDK_End);
        // End followed by 12 BackSpaces clears at most 12 characters of the old value.
        for (int i = 0; i < 12; ++i)
            gui_events::TapKey(GDK_BackSpace);
        for (const char c : text)
            gui_events::TapKey(static_cast<unsigned char>(c));
        gui_events::TapKey(GDK_Tab);
        // The typing counts once the spin button's value is within 0.05 of wanted, so "1.5" read
        // back as 1.52 passes. After three failed attempts the function returns quietly.
        if (gui_wait::Until([&] { return std::fabs(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)) - wanted) < 0.05; },
                            5000))
            return;
    }
}

std::vector<CloneGuiStep> StepsToTheModePage(const std::string& setFile, uint64_t volumeStart, uint64_t targetAt)
{
    // The steps capture their arguments by value because they outlive this call. The image file
    // name is set straight into the entry. The target row is reached with SelectRow because that
    // list can be taller than the window, and target disk 1 is fixed.
    return {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [setFile] {
             auto* page = static_cast<CSelectImageFilePage*>(W()->GetPageObject(RESTORE_PAGE_IMAGE));
             gtk_entry_set_text(GTK_ENTRY(page->GetFileNameEntry()), setFile.c_str());
         }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
        {"volume row", [volumeStart] { return On(RESTORE_PAGE_IMAGE_PARTITION) && Found(VolumeRow(volumeStart)); },
         [volumeStart] {
             GtkTreePath* row = VolumeRow(volumeStart);
             ClickRow(VolumePage()->GetList()->GetTreeView(), row);
             gtk_tree_path_free(row);
         }},
        {"next to the target", [] { return Sensitive(Next()); }, [] { PressNext(); }},
        {"target row", [targetAt] { return On(RESTORE_PAGE_TARGET_PARTITION) && Found(TargetRow(1, targetAt)); },
         [targetAt] {
             GtkTreePath* row = TargetRow(1, targetAt);
             SelectRow(TargetList()->GetDeviceListWidget(), row);
             gtk_tree_path_free(row);
         }},
        {"next to the mode", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
}

// The volume list's row of the stored disk itself (checking it checks every volume).
GtkTreePath* StoredDiskRow()
{
    return FindRow(VolumePage()->GetList()->GetTreeView(), [](GtkTreeModel* model, GtkTreeIter* iter) {
        // A COL_PART of -1 marks the stored disk's own row.
        int part = 0;
        gtk_tree_model_get(model, iter, CRestoreVolListCtrl::COL_PART, &part, -1);
        return part == -1;
    });
}

GtkWidget* TargetDiskList()
{
    return static_cast<CSelectTargetDiskPage*>(W()->GetPageObject(RESTORE_PAGE_TARGET_DISK))->GetListView();
}

CSelectImageFilePage* ImagePage()
{
    return static_cast<CSelectImageFilePage*>(W()->GetPageObject(RESTORE_PAGE_IMAGE));
}

std::vector<CloneGuiStep> StepsOntoATargetDisk(int row)
{
    return {
        {"stored disk row", [] { return On(RESTORE_PAGE_IMAGE_PARTITION) && Found(StoredDiskRow()); },
         [] {
             GtkTreePath* stored = StoredDiskRow();
             ClickRow(VolumePage()->GetList()->GetTreeView(), stored);
             gtk_tree_path_free(stored);
         }},
        {"next to the target disk", [] { return Sensitive(Next()); }, [] { PressNext(); }},
        {"target disk row", [row] { return On(RESTORE_PAGE_TARGET_DISK) && TreeRowShown(TargetDiskList(), row); },
         [row] { ClickTreeRow(TargetDiskList(), row); }},
        {"proceed", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
}

std::string WalkTheRestoreWizard(GtkWidget* window, std::vector<CloneGuiStep> steps, int timeoutMs)
{
    // Capture starts before the launch so that every log line written during the walk is kept.
    CLogWriter::StartCapture();
    // The driver exists before StartRestore, so its steps are waiting when the wizard comes up.
    CloneGuiDriver driver(std::move(steps), timeoutMs);
    COperationLauncher::Instance().StartRestore(window);
    std::string stuck = driver.Stuck();
    // Log lines are appended only when a step stuck, one per line after the step's name.
    if (!stuck.empty())
        for (const std::string& line : CLogWriter::Captured())
            stuck += "\n" + line;
    return stuck;
}

std::vector<CloneGuiStep> StepsToTheEnd(std::string& title, std::string& text, const std::function<void()>& atResult)
{
    return {
        {"result box", [] { return VisibleDialog("Succeed") != nullptr || VisibleDialog("Error") != nullptr; },
         [&title, &text, atResult] {
             if (atResult)
                 atResult();
             const bool failed = VisibleDialog("Error") != nullptr;
             GtkWidget* box = VisibleDialog(failed ? "Error" : "Succeed");
             title = failed ? "Error" : "Succeed";
             text = MessageText(box);
             ClickDialogResponse(box, DLG_RESULT_OK);
         }},
        {"finish", [] { return On(RESTORE_PAGE_PROGRESS) && Sensitive(Next()) && VisibleDialog("Succeed") == nullptr; },
         [] { PressNext(); }},
    };
}

// stderr is merged into the output that is returned.
std::string Sh(const std::string& command) { return CommandOutput(command + " 2>&1"); }

GtkWidget* CheckWizard() { return VisibleDialog(CChkImgWizard::kTitle); }

GtkWidget* CheckPathEntry()
{
    return FindWidget(CheckWizard(),
                      [](GtkWidget* w) { return GTK_IS_ENTRY(w) && gtk_entry_get_max_length(GTK_ENTRY(w)) == 512; });
}

int CheckPage()
{
    // The first notebook found gives the page; with none, the result is -1.
    GtkWidget* pages = FindWidget(CheckWizard(), [](GtkWidget* w) { return GTK_IS_NOTEBOOK(w); });
    return pages != nullptr ? gtk_notebook_get_current_page(GTK_NOTEBOOK(pages)) : -1;
}

std::string ScreenBehind(GtkWidget* window, const std::string& shot)
{
    if (window == nullptr || window->window == nullptr || !GTK_WIDGET_MAPPED(window))
        return "the window is not on screen";
    // A blinking text cursor would differ between the two pictures.
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink", FALSE, nullptr);
    // The flush sends pending drawing to the server before the screen is read.
    gdk_flush();
    int width = 0, height = 0;
    gdk_drawable_get_size(window->window, &width, &height);
    PixelSnapshot shown = PixelSnapshot::OfDrawable(window->window, 0, 0, width, height);
    // TRUE invalidates the child windows as well, and processing the updates now redraws
    // everything before the second read.
    gdk_window_invalidate_rect(window->window, nullptr, TRUE);
    gdk_window_process_updates(window->window, TRUE);
    gdk_flush();
    PixelSnapshot drawn = PixelSnapshot::OfDrawable(window->window, 0, 0, width, height);
    if (!shown.Valid() || !drawn.Valid())
        return "the window's pixels could not be read";
    // A spin button draws its frame and then lets the toolkit draw the button again,
    // over the frame on some exposes only: its look depends on which of its parts was
    // exposed last, whatever the page. Its place is left out.
    std::vector<GdkRectangle> spins;
    // The callback returns false for every widget, so the search keeps going and collects each
    // mapped spin button.
    FindWidget(window, [&spins, window](GtkWidget* w) {
        if (GTK_IS_SPIN_BUTTON(w) && GTK_WIDGET_MAPPED(w)) {
            int x = 0, y = 0;
            // Spin rectangles are kept in the window's coordinates, the same ones the snapshots
            // use.
            gtk_widget_translate_coordinates(w, window, 0, 0, &x, &y);
            spins.push_back(GdkRectangle{x, y, w->allocation.width, w->allocation.height});
        }
        return false;
    });
    const auto inSpin = [&spins](int x, int y) {
        for (const GdkRectangle& r : spins)
            if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                return true;
        return false;
    };
    // The box starts inverted so that the first differing pixel sets every edge. Differences at
    // (10, 5) and (40, 20) give (10, 5) to (40, 20).
    int differ = 0, left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shown.At(x, y) != drawn.At(x, y) && !inSpin(x, y)) {
                ++differ;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (differ == 0)
        return std::string();
    const std::string folder = RVD_ARTIFACTS_DIR;
    // A folder that already exists makes mkdir fail, and that failure is ignored.
    mkdir(folder.c_str(), 0755);
    shown.SaveForInspection((folder + "/" + shot + "-on-screen.png").c_str());
    drawn.SaveForInspection((folder + "/" + shot + "-drawn-again.png").c_str());
    return std::to_string(differ) + " pixels differ from a fresh drawing, between (" + std::to_string(left) + ", " +
           std::to_string(top) + ") and (" + std::to_string(right) + ", " + std::to_string(bottom) + ")";
}

std::vector<CloneGuiStep> JudgedOnScreen(std::vector<CloneGuiStep> steps, const std::function<GtkWidget*()>& window,
                                         std::vector<std::string>& faults, const std::string& shot)
{
    for (size_t i = 0; i < steps.size(); ++i) {
        CloneGuiStep& step = steps[i];
        // A step without an action is left as it is.
        if (!step.act)
            continue;
        // Shots are named after the step's index, such as "walk-3".
        const std::string name = shot + "-" + std::to_string(i);
        // The old action and the step's name are moved into the new action, and faults is held by
        // reference, so it must outlive the walk.
        step.act = [act = step.act, window, &faults, what = step.what, name] {
            // Whatever the window has left to draw is drawn by the main loop, as for a
            // user who looks at the page before clicking.
            gui_wait::Settle(100);
            const std::string behind = ScreenBehind(window(), name);
            if (!behind.empty())
                faults.push_back(what + ": " + behind);
            act();
        };
    }
    return steps;
}

std::vector<std::string> MakeSmallDisks(const std::string& folder, int count, int sizeMiB)
{
    std::vector<std::string> paths;
    for (int d = 0; d < count; ++d) {
        const std::string path = folder + "/small-disk-" + std::to_string(d) + ".img";
        // Sectors are 512 bytes: 24 MiB is 49152 sectors, and the first partition takes 24576 of
        // them from sector 2048. The second partition (",,7") takes the rest.
        const int fatSectors = sizeMiB * 1024; // half the disk
        const std::string command = "rm -f '" + path + "' && truncate -s " + std::to_string(sizeMiB) + "M '" + path +
                                    "' && printf 'label: dos\\n2048,%d,6\\n,,7\\n' " +
                                    std::to_string(fatSectors) + " | sfdisk --quiet '" + path +
                                    "' && mkfs.fat -F 16 --offset 2048 -n SMALL" + std::to_string(d) + " '" + path +
                                    "' " + std::to_string(fatSectors / 2) + " >/dev/null 2>&1";
        // One failed command returns an empty list even though earlier images were already
        // written.
        if (std::system(command.c_str()) != 0)
            return {};
        paths.push_back(path);
    }
    return paths;
}

bool CopyWalkTarget(const std::string& path)
{
    const std::string fixture = MakeFixtureImage("restore/restore-walk-target.sh", "restore-walk-target.img");
    // The sparse copy keeps runs of zeros as holes.
    return !fixture.empty() && std::system(("cp --sparse=always '" + fixture + "' '" + path + "'").c_str()) == 0;
}

void LauncherWalkTest::SetUp()
{
    GuiTest::SetUp();
    // Each module is linked by its base name into the working directory, and a name that already
    // exists there is left alone. A failed link ends SetUp through ASSERT.
    for (const std::string module :
         {VESSMAR_MODULE_FILE, TILLORY_MODULE_FILE, COMMON_MODULE_FILE, BRASKET_MODULE_FILE}) {
        const std::string link = module.substr(module.rfind('/') + 1);
        if (access(link.c_str(), F_OK) != 0) {
            ASSERT_EQ(symlink(module.c_str(), link.c_str()), 0) << link;
        }
    }
    // The main window is small and shown before any walk starts the wizard over it.
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    ShowAndSettle(window);
}

void LauncherWalkTest::TearDown()
{
    // The window is destroyed before the base class tears down.
    gtk_widget_destroy(window);
    GuiTest::TearDown();
}

} // namespace launcher_walk
