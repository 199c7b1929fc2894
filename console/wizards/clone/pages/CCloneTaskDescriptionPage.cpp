/*
 * The wizard page that shows the source disk's layout and the layout planned for the destination.
 * EditDiskRelayout makes a fresh clone command and builds a plan through PlanCloneThroughCommand.
 * It checks the plan against the destination's sector count, draws the plan or a refusal, switches
 * Next to match and stores the plan in the CCloneDataBase singleton through StoreClonePlan.
 * GetNextPage checks the fit again, warns when the two disks' geometry differs and asks before
 * overwriting a destination that has partitions. m_command is owned: it is released when replaced
 * and in the destructor.
 */
#include "CCloneTaskDescriptionPage.h"

#include <cstdio>
#include <cstring>

#include "CCloneDataBase.h"
#include "CDiskPanel.h"
#include "CloneMessage.h"
#include "CloneDiskRules.h"
#include "CloneLiveFatShapes.h"
#include "ClonePlanCheck.h"
#include "ICloneWizard.h"
#include "CloneServices.h"
#include "ITasque.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IManagerItem.h"

namespace {
// Margin and width handed to both disk panels.
constexpr int kPanelMargin = 12;
constexpr int kPanelWidth = 640;
constexpr const char* kDeleteQuestion = "Note:\nThis operation will delete all the data on the destination disk ,\n"
                                        "please click \"Yes\" to continue or \"No\" to cancel.";

// Left-aligned, vertically centred label.
GtkWidget* PlainLabel(const char* text)
{
    GtkWidget* label = gtk_label_new(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    return label;
}
} // namespace

// Gathers all the planner's input from one command. The live FAT shapes are read after the source
// records because that read takes in.source. The geometry starts from the target's disk record and
// is replaced by the target item's IDiskGeometry when GetDiskItem returns 0 with an item that
// offers it.
CloneLayoutPlan PlanCloneThroughCommand(ITasque& command, unsigned char sourceDisk, unsigned char targetDisk)
{
    CloneLayoutInput in;
    in.sourceDisk = sourceDisk;
    in.targetDisk = targetDisk;
    in.source = ReadCloneDisk(command, sourceDisk);
    in.liveFatShapes = ReadCloneLiveFatShapes(command, sourceDisk, in.source);
    // Zeroed first, so a failed EnumGetDiskInfo leaves an all-zero target record for the planner.
    std::memset(&in.target, 0, sizeof in.target);
    command.EnumGetDiskInfo(targetDisk, &in.target);
    in.sourceBad = command.IsBadDisk(sourceDisk, 0, 0) != 0;
    in.targetTracksPerCylinder = in.target.TracksPerCylinder;
    in.targetSectorsPerTrack = in.target.SectorsPerTrack;
    IManagerItem* item = nullptr;
    if (command.GetDiskItem(targetDisk, &item) == 0 && item != nullptr) {
        if (IDiskGeometry* geometry = item->GetInterfaceT<IDiskGeometry>(MomGetTypeNameT<IDiskGeometry>())) {
            in.targetTracksPerCylinder = geometry->GetTracksPerCylinder();
            in.targetSectorsPerTrack = geometry->GetSectorsPerTrack();
        }
    }
    return PlanCloneLayout(in);
}

// Each list is cleared before it is filled, so nothing from an earlier plan stays behind; the add
// parameters are added one by one.
void StoreClonePlan(const CloneLayoutPlan& plan)
{
    CCloneDataBase* data = CCloneDataBase::Instance();
    data->ClearAddPartitionParam();
    data->ClearRestoreParInfo();
    data->RestoreParts() = plan.restoreItems;
    for (const AddPartitionParam& add : plan.addParams)
        data->SetAddPartitionParam(add);
    data->ClearSourceParInfo();
    data->SourceParts() = plan.sourceItems;
}

CCloneTaskDescriptionPage::CCloneTaskDescriptionPage()
    : m_sourcePanel(new CDiskPanel()), m_targetPanel(new CDiskPanel())
{
    GtkWidget* box = gtk_vbox_new(FALSE, 0);
    // As high as its rows need: the last one is not cut off.
    gtk_widget_set_size_request(box, 0, -1);
    GtkWidget* intro = gtk_label_new(
        "Please review the source hard disk layout before cloning and the destination hard disk layout that will be "
        "created during the cloning procedure below.");
    // As wide as the page, as high as its wrapped lines: both lines are seen.
    gtk_widget_set_size_request(intro, 600, -1);
    gtk_label_set_line_wrap(GTK_LABEL(intro), TRUE);
    gtk_misc_set_alignment(GTK_MISC(intro), 0, 0);
    // Spacing kept small: the page fits the wizard's one page size.
    gtk_box_pack_start(GTK_BOX(box), intro, FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(box), PlainLabel("Before cloning."), FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(box), m_sourcePanel->GetDiskPanel(), FALSE, FALSE, 3);
    gtk_box_pack_start(GTK_BOX(box), PlainLabel("After cloning."), FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(box), m_targetPanel->GetDiskPanel(), FALSE, FALSE, 3);
    // Says why, in place of a plan the destination cannot hold, and what the user can
    // do (Next stays off); hidden otherwise.
    m_refusal = PlainLabel(kCloneTargetTooSmallPageText);
    // Wrapped to the page's width as the line above: on a small screen the window is
    // no wider than the page, and an unwrapped line would run past its edge.
    gtk_widget_set_size_request(m_refusal, 600, -1);
    gtk_label_set_line_wrap(GTK_LABEL(m_refusal), TRUE);
    // no_show_all keeps a show_all on a parent from revealing these labels, so their visibility
    // changes only through the explicit show and hide calls in EditDiskRelayout.
    gtk_widget_set_no_show_all(m_refusal, TRUE);
    gtk_box_pack_start(GTK_BOX(box), m_refusal, FALSE, FALSE, 2);
    gtk_box_pack_start(GTK_BOX(box), NewLegendStrip(), FALSE, FALSE, 4);
    m_nextHint = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(m_nextHint), " To continue the hard disk clone, click the <b>Next</b> button.");
    gtk_misc_set_alignment(GTK_MISC(m_nextHint), 0, 0.5);
    gtk_widget_set_no_show_all(m_nextHint, TRUE);
    gtk_widget_show(m_nextHint);
    gtk_box_pack_start(GTK_BOX(box), m_nextHint, FALSE, FALSE, 4);
    PackBetweenSpacers(box);
}

// Releases the command made by the last layout run, if any.
CCloneTaskDescriptionPage::~CCloneTaskDescriptionPage()
{
    if (m_command != nullptr)
        m_command->Release();
}

void CCloneTaskDescriptionPage::UpdateHeader()
{
    m_wizard->SetHeaderPicture("../res/second-clonedisk-icon.png", 0);
    m_wizard->SetHeaderText("Hard disk drives layout", "Hard disk layout before cloning and after cloning.");
}

// The source panel is drawn from the stored source disk before the destination's plan is made.
void CCloneTaskDescriptionPage::InitPage()
{
    m_sourcePanel->InitOneDiskPanel(static_cast<unsigned long long>(CCloneDataBase::Instance()->GetCloneSourceDisk()),
                                    kPanelMargin, kPanelWidth);
    EditDiskRelayout();
}

void CCloneTaskDescriptionPage::EditDiskRelayout()
{
    // Each layout run makes a new command object; the previous one goes first.
    if (m_command != nullptr)
        m_command->Release();
    m_command = NewCloneCommand();
    CCloneDataBase* data = CCloneDataBase::Instance();
    const int source = data->GetCloneSourceDisk();
    const int target = data->GetCloneTargetDisk();
    // Without a command an empty plan is stored, so the data base keeps no plan from an earlier
    // run. The panels, labels and Next button are left as they were.
    if (m_command == nullptr) {
        m_plan = CloneLayoutPlan();
        StoreClonePlan(m_plan);
        return;
    }
    m_plan = PlanCloneThroughCommand(*m_command, static_cast<unsigned char>(source), static_cast<unsigned char>(target));
    _KS_DISK_INFO record;
    std::memset(&record, 0, sizeof record);
    // A failed query leaves TotalSectors at 0 because of the memset, and that 0 is the value the
    // fit check then uses.
    m_command->EnumGetDiskInfo(static_cast<unsigned long long>(target), &record);
    m_targetSectors = record.TotalSectors;
    m_targetCylinder = m_plan.targetCylinder;
    // A plan the destination cannot hold is never drawn: the destination is shown as it
    // is, the page says why, and Next stays off.
    const bool fits = ClonePlanFits(m_plan, m_targetSectors);
    std::vector<TagRSPartitionInfo> shown = fits ? m_plan.layout : std::vector<TagRSPartitionInfo>();
    m_targetPanel->InitOneVisualDiskPanel(static_cast<unsigned long long>(target), shown, kPanelMargin, kPanelWidth,
                                          static_cast<int>(m_targetCylinder), 0);
    if (fits) {
        gtk_widget_hide(m_refusal);
        gtk_widget_show(m_nextHint);
    } else {
        gtk_widget_show(m_refusal);
        gtk_widget_hide(m_nextHint);
    }
    // m_wizard may not be set yet; the panels and labels are still updated.
    if (m_wizard != nullptr)
        m_wizard->EnableNextBtn(fits ? 1 : 0);
    // The plan is stored even when it does not fit, and GetNextPage then refuses it.
    StoreClonePlan(m_plan);
}

// Returns CLONE_PAGE_NONE unless the plan fits and a command exists. A destination with no
// partitions goes straight to the progress page; otherwise the user must confirm the overwrite.
CLONE_WIZARD_PAGE CCloneTaskDescriptionPage::GetNextPage()
{
    // A plan the destination cannot hold is refused here, before anything is written.
    if (!ClonePlanFits(m_plan, m_targetSectors)) {
        ShowCloneMessage(m_wizard, kCloneMessageTitle, GTK_MB_ICON_ERROR, GTK_MB_OK, kCloneTargetTooSmallText);
        return CLONE_PAGE_NONE;
    }
    if (m_command == nullptr)
        return CLONE_PAGE_NONE;
    CCloneDataBase* data = CCloneDataBase::Instance();
    const CloneDiskRecords target = ReadCloneDisk(*m_command, static_cast<unsigned>(data->GetCloneTargetDisk()));
    bool hasPartitions = false;
    for (const _KS_PARTITION_INFO& p : target.partitions)
        hasPartitions = hasPartitions || p.PartitionType != 0;
    if (!hasPartitions)
        return CLONE_PAGE_TASK_PROGRESS;
    _KS_DISK_INFO source;
    std::memset(&source, 0, sizeof source);
    m_command->EnumGetDiskInfo(static_cast<unsigned long long>(data->GetCloneSourceDisk()), &source);
    // The geometry warning is informational only: after OK the delete question is asked either
    // way.
    if (source.SectorsPerTrack != target.disk.SectorsPerTrack ||
        source.TracksPerCylinder != target.disk.TracksPerCylinder) {
        char text[300];
        std::snprintf(text, sizeof text,
                      "Inconsistent Disk parameter may lead to boot failure. If failed to boot, please enter BIOS setup "
                      "and modify the Heads to %d and sector numbers per track to %d. Try again.",
                      static_cast<int>(source.TracksPerCylinder), static_cast<int>(source.SectorsPerTrack));
        ShowCloneMessage(m_wizard, "Warning", GTK_MB_ICON_WARNING, GTK_MB_OK, text);
    }
    const DLG_RESULT answer = ShowCloneMessage(m_wizard, "Warning", GTK_MB_ICON_WARNING, GTK_MB_YESNO, kDeleteQuestion);
    // Only DLG_RESULT_OK proceeds to the progress page; any other answer gives CLONE_PAGE_NONE.
    return answer == DLG_RESULT_OK ? CLONE_PAGE_TASK_PROGRESS : CLONE_PAGE_NONE;
}
