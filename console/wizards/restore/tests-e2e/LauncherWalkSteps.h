// What the walks of the restore wizard from the console's launcher do on screen: the
// running wizard and its pages, Next pressed as a user reaches it, rows of the volume
// and target lists found and selected with clicks and keys, sizes typed.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>

#include <vector>

#include "CRestoreWizardDialog.h"
#include "CloneGuiDriver.h"
#include "GuiTest.h"

class CDeviceList;
class CEditPartitionPage;
class CReadImageFilePartitionPage;
class CSelectImageFilePage;

namespace launcher_walk {

CRestoreWizardDialog* W();
bool On(int page);
GtkWidget* Next();
void PressNext();
GtkTreePath* FindRow(GtkWidget* view, const std::function<bool(GtkTreeModel*, GtkTreeIter*)>& matches);
bool Found(GtkTreePath* path);
bool ClickRow(GtkWidget* view, GtkTreePath* path);
bool CursorOn(GtkWidget* view, GtkTreePath* path);
void SelectRow(GtkWidget* view, GtkTreePath* path);
CReadImageFilePartitionPage* VolumePage();
CDeviceList* TargetList();
CEditPartitionPage* EditPage();
GtkTreePath* VolumeRow(uint64_t sourceStart);
GtkTreePath* TargetRow(int disk, uint64_t at);
// Whether the target list shows the row of disk whose free space (freeSpace) or
// partition starts at start, and whether that row is greyed.
struct TargetRowState {
    bool shown = false;
    bool disabled = false;
};
TargetRowState TargetRowStateAt(int disk, uint64_t start, bool freeSpace);
// The volume list's row of the stored disk itself (checking it checks every volume).
GtkTreePath* StoredDiskRow();
// The target disk page's list of disks, and the image page.
GtkWidget* TargetDiskList();
CSelectImageFilePage* ImagePage();
void TypeInto(GtkWidget* spin, const std::string& text);
std::string Sh(const std::string& command);

// The check wizard's window, nullptr while it is not up.
GtkWidget* CheckWizard();
// The check wizard's first page "File name" entry: the one that takes a path of up to
// 512 characters.
GtkWidget* CheckPathEntry();
// The page the check wizard shows, -1 while it is not up.
int CheckPage();
// The walk from the image page to Next on the target partition page: the set's file
// put into the name entry, the stored volume chosen by its partition's first sector,
// and the row of target disk 1 holding sector targetAt.
std::vector<CloneGuiStep> StepsToTheModePage(const std::string& setFile, uint64_t volumeStart, uint64_t targetAt);
// The walk from the volume page, the stored disk chosen, to Next on the target disk
// page with the disk of row (0 for Disk 1) chosen.
std::vector<CloneGuiStep> StepsOntoATargetDisk(int row);
// The walk's end on the progress page: the result box (its title and text kept,
// answered), then Finish. atResult runs first, while the box is up.
std::vector<CloneGuiStep> StepsToTheEnd(std::string& title, std::string& text,
                                        const std::function<void()>& atResult = nullptr);
// Starts the restore wizard from the launcher over window and walks steps, waiting at
// most timeoutMs for each; empty when every step was done, else the step it stuck at
// followed by the log lines written meanwhile.
std::string WalkTheRestoreWizard(GtkWidget* window, std::vector<CloneGuiStep> steps, int timeoutMs);
// What a window shows on screen against what it draws now: its pixels read back from
// the screen, then the whole window drawn again at once and read back. Empty when the
// two agree, else where and how many pixels differ (a window that stopped drawing
// keeps an old page, a grey Next or blank parts on screen). The pictures of both go to
// the artifacts folder, named after shot.
std::string ScreenBehind(GtkWidget* window, const std::string& shot);
// Steps that judge the screen too: before each step acts, once its condition holds
// and the window has settled, the wizard's window (window() at that time) is judged
// by ScreenBehind and what differed is added to faults with the step's name.
std::vector<CloneGuiStep> JudgedOnScreen(std::vector<CloneGuiStep> steps, const std::function<GtkWidget*()>& window,
                                         std::vector<std::string>& faults, const std::string& shot);
// Disk images of sizeMiB in folder, each with a DOS table of a FAT16 partition made by
// mkfs.fat and an empty one behind it; their paths, empty when one could not be made.
std::vector<std::string> MakeSmallDisks(const std::string& folder, int count, int sizeMiB = 24);

// Copies the walks' target disk (partitions holding other file systems and files) to
// path; false when the fixture or the copy failed.
bool CopyWalkTarget(const std::string& path);

// The walks' base: the modules the console loads by name linked into its bin/ (the
// working directory), as they ship beside the console, and a main window to start the
// wizard from.
class LauncherWalkTest : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;
    GtkWidget* window = nullptr;
};

} // namespace launcher_walk
