#include "CEditPartitionPage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "CEditPartitionBack.h"
#include "CGtkMessageBox.h"
#include "layout/PartitionSlot.h"
#include "layout/PlannedPartition.h"
#include "CMoveResizeDeviceBlock.h"
#include "CSpinBtn.h"
#include "DiscMountPath.h"
#include "FatVolumeFit.h"
#include "FileSystemChangeNotes.h"
#include "IWizard.h"
#include "ItemQuery.h"
#include "MegaBytes.h"
#include "PartitionRules.h"
#include "RecoveryEnv.h"
#include "RestorePagePosition.h"
#include "SourceVolumeFacts.h"
#include "TagRestoreInfo.h"
#include "vessmar/IDiskEntry.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"

namespace {

// The smallest NTFS partition the page offers; the target partition page offers no
// space below it either.
constexpr uint64_t kPageNtfsMinimum = kNtfsMinSectors;
const char* const kCaptions[3] = {"Free Space B_efore:", "Partition _Size:", "Free Space _After:"};

} // namespace

CEditPartitionPage::CEditPartitionPage(IWizard* wizard) : CBaseWizardPage(wizard), m_manager(true)
{
    for (auto& spin : m_spins)
        spin.reset(new CSpinBtn);
}

CEditPartitionPage::~CEditPartitionPage()
{
    // A page that was never shown never packed its spin buttons' boxes: they are still
    // floating and nothing else frees them.
    for (auto& spin : m_spins) {
        GtkWidget* box = spin ? spin->GetEventBoxWidget() : nullptr;
        if (box != nullptr && gtk_widget_get_parent(box) == nullptr) {
            g_object_ref_sink(box);
            gtk_widget_destroy(box);
            g_object_unref(box);
        }
    }
}

CSpinBtn* CEditPartitionPage::Spin(int which) const
{
    return m_spins[which].get();
}

bool CEditPartitionPage::Locked() const
{
    const _KS_VOLUME* v = m_wizard->GetParam()->FirstVolume();
    return v != nullptr && EditPartitionArithmetic::IsLocked(*v);
}

bool CEditPartitionPage::SectorBySector() const
{
    return m_wizard->GetParam()->bSectorBySector != 0;
}

EditItemFacts CEditPartitionPage::ItemFacts() const
{
    EditItemFacts f;
    auto* entry = QueryItem<IPartitionEntry>(m_item);
    if (entry == nullptr)
        return f;
    f.start = entry->GetStartSector();
    f.sectors = entry->GetSectorCount();
    f.hidden = entry->GetHiddenSectors();
    f.primary = entry->IsPrimary();
    IManagerItem* disk = m_item->GetParent();
    if (auto* geometry = QueryItem<IDiskGeometry>(disk)) {
        f.sectorsPerTrack = geometry->GetSectorsPerTrack();
        f.tracksPerCylinder = geometry->GetTracksPerCylinder();
    }
    if (auto* diskEntry = QueryItem<IDiskEntry>(disk))
        f.diskSectors = diskEntry->GetTotalSectors();
    IManagerItem* previous = nullptr;
    IManagerItem* next = nullptr;
    FindPreAndNextItem(&previous, &next, m_item);
    if (auto* p = QueryItem<IPartitionEntry>(previous)) {
        f.hasPrevious = true;
        f.previousFree = IsFreeNeighbourOf(previous, m_item);
        f.previousStart = p->GetStartSector();
    }
    return f;
}

void CEditPartitionPage::InitPage()
{
    if (GtkWidget* dlg = m_wizard->GetDlg())
        gtk_widget_queue_draw(dlg);
    m_ntfsMinimum = kPageNtfsMinimum;
    TagRestoreInfo* info = m_wizard->GetParam();
    if (m_built || info->pTargetItem == nullptr)
        return;
    m_built = true;
    if (info->nLastPage == RESTORE_PAGE_RESTORE_MODE)
        CEditPartitionBack::RememberTarget(*info);
    CEditPartitionBack::DescribeNewPartition(*info);

    GtkWidget* area = GetFunctionArea();
    GtkWidget* title = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(title), "Please specify the size and location. You can change it with the mouse "
                                           "in the graphical view or \nenter the exact values in the text boxes.");
    gtk_misc_set_alignment(GTK_MISC(title), 0, 0);
    gtk_box_pack_start(GTK_BOX(area), title, FALSE, FALSE, 4);

    GtkWidget* frame = gtk_frame_new("");
    GtkWidget* inner = gtk_vbox_new(FALSE, 0);
    gtk_container_set_border_width(GTK_CONTAINER(inner), 5);
    gtk_container_add(GTK_CONTAINER(frame), inner);
    m_block.reset(new CMoveResizeDeviceBlock);
    m_minLabel = gtk_label_new(" ");
    m_maxLabel = gtk_label_new(" ");
    GtkWidget* halves = gtk_hbox_new(TRUE, 0);
    GtkWidget* captions = gtk_vbox_new(FALSE, 0);
    GtkWidget* spins = gtk_vbox_new(FALSE, 0);
    GtkWidget* units = gtk_vbox_new(FALSE, 0);
    for (int i = 0; i < 3; ++i) {
        m_captions[i] = gtk_label_new_with_mnemonic(kCaptions[i]);
        gtk_misc_set_alignment(GTK_MISC(m_captions[i]), 1, 0.5);
        gtk_box_pack_start(GTK_BOX(captions), m_captions[i], FALSE, FALSE, 7);
        gtk_box_pack_start(GTK_BOX(spins), m_spins[i]->GetEventBoxWidget(), FALSE, FALSE, 3);
        gtk_box_pack_start(GTK_BOX(units), gtk_label_new("MB"), FALSE, FALSE, 7);
    }
    GtkWidget* left = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_end(GTK_BOX(left), captions, FALSE, FALSE, 0);
    GtkWidget* right = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(right), spins, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(right), units, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(halves), left, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(halves), right, TRUE, TRUE, 0);

    // What the restore changes on its own, and the one click that keeps FAT16.
    GtkWidget* change = gtk_hbox_new(FALSE, 5);
    m_changeLabel = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_changeLabel), 0, 0.5);
    gtk_label_set_line_wrap(GTK_LABEL(m_changeLabel), TRUE);
    gtk_widget_set_size_request(m_changeLabel, 380, -1);
    gtk_box_pack_start(GTK_BOX(change), m_changeLabel, FALSE, FALSE, 0);
    m_keepFat16 = gtk_button_new_with_mnemonic(
        ("_Keep FAT16: " + GetFileSizeString(static_cast<long long>(kFat16LargestPartition * 512))).c_str());
    g_signal_connect(m_keepFat16, "clicked", G_CALLBACK(OnKeepFat16Clicked), this);
    gtk_box_pack_end(GTK_BOX(change), m_keepFat16, FALSE, FALSE, 0);

    InitPartitionItem(info->pTargetItem);
    gtk_box_pack_start(GTK_BOX(inner), m_block->GetDeviceBlock(), FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(inner), m_minLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(inner), m_maxLabel, FALSE, FALSE, 30);
    gtk_box_pack_start(GTK_BOX(inner), halves, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(inner), change, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(area), frame, FALSE, FALSE, 0);
    CalulateLabelSize();
    for (int i = 0; i < 3; ++i)
        gtk_label_set_mnemonic_widget(GTK_LABEL(m_captions[i]), m_spins[i]->GetSpinWidget());
    gtk_widget_show_all(area);
    ShowChangeNotes();
}

void CEditPartitionPage::ShowChangeNotes()
{
    const TagRestoreInfo* info = m_wizard->GetParam();
    const _KS_VOLUME* v = info->FirstVolume();
    if (m_changeLabel == nullptr || m_keepFat16 == nullptr || v == nullptr)
        return;
    AddPartitionParam planned{};
    const AddPartitionParam& shown = Plan(planned) ? planned : m_madeParams;
    const std::vector<std::string> notes = FileSystemChangeNotes::For(
        *v, static_cast<enumFILE_SYSTEM_TYPE>(shown.FileSystem), info->bMakeActive != 0,
        PlannedPartitionSectors(shown, ItemFacts().sectorsPerTrack), SectorBySector());
    std::string text;
    for (const std::string& note : notes)
        text += (text.empty() ? "" : "\n") + note;
    gtk_label_set_text(GTK_LABEL(m_changeLabel), text.c_str());
    // A FAT16 volume whose free space holds more than FAT16 fills: one click sets the
    // largest size that keeps it FAT16.
    const bool offer = SourceVolumeFacts::Kind(*v) == FILE_SYSTEM_FAT16 && !Locked() && !SectorBySector() &&
                       m_spaceLast >= m_spaceFirst && m_spaceLast - m_spaceFirst + 1 > kFat16LargestPartition;
    if (offer)
        gtk_widget_show(m_keepFat16);
    else
        gtk_widget_hide(m_keepFat16);
}

void CEditPartitionPage::OnKeepFat16Clicked(GtkButton*, gpointer self)
{
    static_cast<CEditPartitionPage*>(self)->KeepFat16();
}

void CEditPartitionPage::KeepFat16()
{
    // The largest FAT16 partition, less half a cylinder at a time where the page's
    // rounding to the nearest cylinder takes the partition past it.
    const EditItemFacts facts = ItemFacts();
    const double halfCylinderMB = SectorsToMB(uint64_t(facts.tracksPerCylinder) * facts.sectorsPerTrack) / 2;
    double mb = std::floor(kFat16LargestPartition / 2048.0 * 10) / 10;
    for (int tries = 0; tries < 6; ++tries, mb -= halfCylinderMB) {
        m_spins[1]->SetValue(mb);
        AddPartitionParam planned{};
        if (Plan(planned) && planned.FileSystem == FILE_SYSTEM_FAT16)
            break;
    }
    ShowChangeNotes();
}

void CEditPartitionPage::InitPartitionItem(IManagerItem* item)
{
    m_item = item;
    m_manager = CMoveResizeManager(true);
    m_manager.InitManager(item);
    m_manager.SetMoveResizeInterface(this);
    // The FAT copier needs room the size rules do not know of (its tables grow where
    // its clusters split): the page offers no size below what it lays the volume onto.
    const _KS_VOLUME* v = m_wizard->GetParam()->FirstVolume();
    if (v != nullptr && (v->FileSystem == KS_FS_FAT16 || v->FileSystem == KS_FS_FAT32))
        m_manager.SetSmallestFatSectors(EditPartitionArithmetic::MinimumSectors(*v, m_ntfsMinimum));
    InitSpinButtons(item);
}

void CEditPartitionPage::InitSpinButtons(IManagerItem* item)
{
    auto* entry = QueryItem<IPartitionEntry>(item);
    const double size = entry != nullptr ? SectorsToMB(entry->GetSectorCount()) : 0;
    IManagerItem* previous = nullptr;
    IManagerItem* next = nullptr;
    FindPreAndNextItem(&previous, &next, item);
    auto* p = QueryItem<IPartitionEntry>(previous);
    auto* n = QueryItem<IPartitionEntry>(next);
    const double before = IsFreeNeighbourOf(previous, item) ? SectorsToMB(p->GetSectorCount()) : 0;
    const double after = IsFreeNeighbourOf(next, item) ? SectorsToMB(n->GetSectorCount()) : 0;
    m_maximum = before + size + after;
    // The free space the partition may take: no plan leaves it.
    if (entry != nullptr) {
        m_spaceFirst = before > 0 ? p->GetStartSector() : entry->GetStartSector();
        m_spaceLast = after > 0 ? n->GetStartSector() + n->GetSectorCount() - 1
                                : entry->GetStartSector() + entry->GetSectorCount() - 1;
    }
    const EditItemFacts facts = ItemFacts();
    const double step = SectorsToMB(uint64_t(facts.tracksPerCylinder) * facts.sectorsPerTrack) + 0.1;
    const double values[3] = {before, size, after};
    m_setting = true;
    for (int i = 0; i < 3; ++i) {
        const bool fixed = Locked() || (SectorBySector() && i == 1);
        // A spin button's adjustment has no page size (the toolkit warns of any other).
        m_spins[i]->Init(values[i], fixed ? values[i] : 0, fixed ? values[i] : m_maximum, step, -1.0, 0.0);
    }
    m_setting = false;
    m_block->SetMoveResizeManager(&m_manager);
    m_block->InitMoveResizeDlg(item);
    if (SectorBySector())
        m_block->SetEstopSign(1);
    if (Locked() || IsCdromImagePath(m_wizard->GetParam()->szImagePath)) {
        m_block->SetEstopSign(1);
        m_block->SetMoveStopSign(1);
    }
    g_signal_connect(m_spins[0]->GetSpinWidget(), "value-changed", G_CALLBACK(OnBFSpinBtnValueChanged), this);
    g_signal_connect(m_spins[1]->GetSpinWidget(), "value-changed", G_CALLBACK(OnSizeSpinBtnValueChanged), this);
    g_signal_connect(m_spins[2]->GetSpinWidget(), "value-changed", G_CALLBACK(OnAFSpinBtnValueChanged), this);

    // The partition as the restore mode page made it: an edit changes its parameters.
    // Back from a later page, the partition to create is the one edited before: the
    // page shows that one.
    const TagRestoreInfo* info = m_wizard->GetParam();
    const AddPartitionParam edited = info->newPartition;
    m_madeParams = edited;
    if (info->llNewPartitionSectors > 0) {
        m_madeParams.FirstSector = static_cast<uint64_t>(info->llNewPartitionStart);
        m_madeParams.LastSector = static_cast<uint64_t>(info->llNewPartitionStart + info->llNewPartitionSectors - 1);
    }
    const uint64_t first = PlannedPartitionFirst(edited, facts.sectorsPerTrack);
    const uint64_t last = edited.LastSector;
    if ((first != facts.start || last != facts.start + facts.sectors - 1) && InWindow(first, last)) {
        const EditPartitionArithmetic::ShownSizes shown = EditPartitionArithmetic::Shown(facts, first, last, m_maximum);
        m_manager.SetLayout(shown.before, shown.size, shown.after);
    }
    m_shownLayout = m_manager;
    ShowLayout();
}

void CEditPartitionPage::CalulateLabelSize()
{
    const TagRestoreInfo* info = m_wizard->GetParam();
    const _KS_VOLUME* v = info->FirstVolume();
    if (v == nullptr)
        return;
    const EditPartitionArithmetic::SizeLabels labels = EditPartitionArithmetic::Labels(
        *v, m_maximum, SectorBySector(), info->bMakeActive != 0, static_cast<uint64_t>(info->llFreeSectorsBefore),
        CEditPartitionBack::TargetSectors(), static_cast<uint64_t>(info->llFreeSectorsAfter), m_ntfsMinimum);
    gtk_label_set_text(GTK_LABEL(m_minLabel), labels.minimum.c_str());
    gtk_label_set_text(GTK_LABEL(m_maxLabel), labels.maximum.c_str());
}

void CEditPartitionPage::OnSpin(int which)
{
    if (m_setting || Locked() || (which == 1 && SectorBySector()))
        return;
    MOVERESIZE_MANAGER_PARAM now{};
    m_manager.GetOutParam(now);
    const double v = m_spins[which]->GetValue();
    const double current[3] = {now.dPreSize, now.dCurSize, now.dNextSize};
    // Less than 0.1 MB is no change: the field read its own rounded text back.
    if (std::fabs(v - current[which]) < 0.1) {
        ShowLayout();
        return;
    }
    const double total = now.dPreSize + now.dCurSize + now.dNextSize - current[which] + v;
    const double excess = total - m_maximum;
    bool accepted = false;
    if (which == 0)
        accepted = excess >= kMBEpsilon ? m_manager.IfPrePartitionCanAdded(v) : m_manager.IfPrePartitionCanReduced(v);
    else if (which == 2)
        accepted = excess >= kMBEpsilon ? m_manager.IfPrePartitionCanReduced(now.dPreSize - excess)
                                        : m_manager.IfPrePartitionCanAdded(now.dPreSize - excess);
    else {
        const double value = std::fabs(v - m_maximum) < 0.1 ? m_maximum : v;
        accepted = excess >= kMBEpsilon ? m_manager.IfCurPartitionCanAdded(value, false, false)
                                        : m_manager.IfCurPartitionCanReduced(value, false, false);
    }
    // Whatever field changed, the three and the bar show the partition as it will be
    // made; a refused change puts the last one back.
    if (accepted) {
        ShowPlan();
    } else {
        m_manager = m_shownLayout;
        ShowLayout();
    }
}

void CEditPartitionPage::OnBFSpinBtnValueChanged(GtkSpinButton*, gpointer self)
{
    static_cast<CEditPartitionPage*>(self)->OnSpin(0);
}

void CEditPartitionPage::OnSizeSpinBtnValueChanged(GtkSpinButton*, gpointer self)
{
    static_cast<CEditPartitionPage*>(self)->OnSpin(1);
}

void CEditPartitionPage::OnAFSpinBtnValueChanged(GtkSpinButton*, gpointer self)
{
    static_cast<CEditPartitionPage*>(self)->OnSpin(2);
}

void CEditPartitionPage::UpdateDlg(const MOVERESIZ_DLG_INFO& info, bool redraw, bool setSpins)
{
    // A redraw the manager asks for by itself ends a drag of the bar, or corrects a
    // size for the data: the page lays that layout out on its sectors first.
    if (redraw && !m_showing && m_item != nullptr) {
        ShowPlan();
        return;
    }
    if (m_block != nullptr) {
        if (redraw) {
            m_block->SetDragInvalidation(0);
            m_block->SetFileSystem(static_cast<enumFILE_SYSTEM_TYPE>(info.fileSystem));
            m_block->SetMainWindowBlockLength(info.dPreSize, info.dCurSize, info.dNextSize);
        }
        m_block->SetFileSystem(static_cast<enumFILE_SYSTEM_TYPE>(info.fileSystem));
    }
    if (setSpins) {
        m_setting = true;
        m_spins[0]->SetValue(info.dPreSize);
        m_spins[1]->SetValue(info.dCurSize);
        m_spins[2]->SetValue(info.dNextSize);
        m_setting = false;
    }
}

void CEditPartitionPage::ShowLayout()
{
    m_showing = true;
    m_manager.UpdateUi(true, true);
    m_showing = false;
}

bool CEditPartitionPage::ShowPlan()
{
    AddPartitionParam planned{};
    if (!Plan(planned)) {
        m_manager = m_shownLayout;
        ShowLayout();
        return false;
    }
    const EditItemFacts item = ItemFacts();
    const uint64_t first = PlannedPartitionFirst(planned, item.sectorsPerTrack);
    const EditPartitionArithmetic::ShownSizes shown =
        EditPartitionArithmetic::Shown(item, first, planned.LastSector, m_maximum);
    m_manager.SetLayout(shown.before, shown.size, shown.after);
    m_shownLayout = m_manager;
    ShowLayout();
    ShowChangeNotes();
    return true;
}

void CEditPartitionPage::PromptNotEnoughSpace()
{
    CGtkMessageBox box(m_wizard->GetDlg(), "Error", GTK_MB_ICON_ERROR, GTK_MB_OK,
                       "The free space is not enough, please clean up your partition.");
    box.RunDlg();
    box.DestoryDlg();
}

bool CEditPartitionPage::PlanOperation(MOVE_RESIZE_OPERATION_PARAM& out)
{
    const EditItemFacts item = ItemFacts();
    const uint64_t end = item.start + item.sectors - 1;
    MOVERESIZE_MANAGER_PARAM sizes{};
    m_manager.GetOutParam(sizes);
    m_operation = EditPartitionArithmetic::Operation(item, sizes, m_manager.IfNeedCorrectPartitionSize());
    out = m_operation;
    // The partition as it was made needs no laying out (the correction would round its
    // start and end to cylinders of their own).
    if (SectorBySector() || (m_operation.u64FirstSector == item.start && m_operation.u64LastSector == end))
        return true;
    // The manager puts a moved start or end on the cylinder boundary toward where it
    // was. Asked half a cylinder further, it puts it on the nearest one; where that
    // leaves the page's window, on the one it chooses itself.
    const uint64_t half = uint64_t(item.tracksPerCylinder) * item.sectorsPerTrack / 2;
    auto towardNearest = [half](uint64_t sector, uint64_t was) {
        if (sector > was)
            return sector + half;
        return sector < was && sector > half ? sector - half : sector;
    };
    MOVE_RESIZE_OPERATION_PARAM nearest = m_operation;
    nearest.u64FirstSector = towardNearest(m_operation.u64FirstSector, item.start);
    nearest.u64LastSector = towardNearest(m_operation.u64LastSector, end);
    if (nearest.u64LastSector > nearest.u64FirstSector &&
        m_manager.GetCorrectedParam(m_item, nearest, out) && InWindow(out.u64FirstSector, out.u64LastSector))
        return true;
    out = m_operation;
    return m_manager.GetCorrectedParam(m_item, m_operation, out);
}

bool CEditPartitionPage::InWindow(uint64_t first, uint64_t last) const
{
    if (last < first || first < m_spaceFirst || last > m_spaceLast)
        return false;
    // Never below the smallest NTFS size the page states, unless the partition was made
    // smaller. How small a FAT volume may go is the manager's answer: it may change
    // the FAT variant below the smallest size of the volume's own.
    const _KS_VOLUME* v = m_wizard->GetParam()->FirstVolume();
    const bool ntfs = v != nullptr && v->FileSystem == KS_FS_NTFS;
    const uint64_t smallest = ntfs ? EditPartitionArithmetic::MinimumSectors(*v, m_ntfsMinimum) : 0;
    const uint64_t made = PlannedPartitionSectors(m_madeParams, ItemFacts().sectorsPerTrack);
    return SectorBySector() || last - first + 1 >= std::min(smallest, made);
}

int CEditPartitionPage::GetOutParam(MOVE_RESIZE_OPERATION_PARAM& out)
{
    const EditItemFacts item = ItemFacts();
    MOVE_RESIZE_OPERATION_PARAM planned{};
    const bool ok = PlanOperation(planned);
    if (EditPartitionArithmetic::IsNudge(item, m_operation))
        out = m_operation;
    if (!ok)
        return 0;
    out = planned;
    return (out.u64FirstSector != item.start || out.u64LastSector != item.start + item.sectors - 1) ? 1 : 0;
}

AddPartitionParam CEditPartitionPage::Applied(const MOVE_RESIZE_OPERATION_PARAM& op) const
{
    AddPartitionParam p = m_madeParams;
    // The room before the target's data in its slot (a primary's hidden sectors count
    // from sector 0, layout/PartitionSlot.h).
    const TagRestoreInfo* info = m_wizard->GetParam();
    const EditItemFacts facts = ItemFacts();
    const __PARTITION_INFO_CMD& target = info->targetPartition;
    const uint64_t roomBefore =
        target.StartSector - PartitionSlotFirst(target.Primary != 0, target.StartSector, target.HiddenSectors,
                                                facts.sectorsPerTrack);
    EditPartitionArithmetic::ApplyEdit(op, facts, info->bMakeActive != 0, info->bMakePrimary != 0,
                                       roomBefore, SectorBySector(), Locked(), p);
    // The partition is of the file system the restore writes onto it, which its type
    // id and the summary then name.
    if (const _KS_VOLUME* v = info->FirstVolume())
        p.FileSystem = SourceVolumeFacts::RestoredKind(*v, PlannedPartitionSectors(p, facts.sectorsPerTrack),
                                                       static_cast<enumFILE_SYSTEM_TYPE>(p.FileSystem),
                                                       SectorBySector());
    return p;
}

bool CEditPartitionPage::Plan(AddPartitionParam& p)
{
    MOVE_RESIZE_OPERATION_PARAM op{};
    if (m_item == nullptr || !PlanOperation(op))
        return false;
    p = Applied(op);
    const uint64_t spt = ItemFacts().sectorsPerTrack;
    return InWindow(PlannedPartitionFirst(p, spt), p.LastSector);
}

int CEditPartitionPage::UpDate()
{
    TagRestoreInfo* info = m_wizard->GetParam();
    if (info->pTargetItem == nullptr || m_item == nullptr)
        return -1;
    // The layout shown was planned; the partition as it was made may not plan, and is
    // kept as it was made.
    AddPartitionParam planned{};
    info->newPartition = Plan(planned) ? planned : Applied(m_operation);
    return 0;
}

void CEditPartitionPage::OnNextClicked()
{
    if (UpDate() != 0)
        return;
    TagRestoreInfo* info = m_wizard->GetParam();
    info->nLastPage = RESTORE_PAGE_EDIT_PARTITION;
    info->targetPartition.DriveLetter = '*';
    m_wizard->OnNext();
}

void CEditPartitionPage::OnBackClicked()
{
    TagRestoreInfo* info = m_wizard->GetParam();
    IManagerItem* item = info->pTargetItem;
    auto* geometry = item != nullptr ? QueryItem<IDiskGeometry>(item->GetParent()) : nullptr;
    if (geometry == nullptr)
        return;
    if (CEditPartitionBack::Undo(*info, geometry->GetSectorsPerTrack()))
        m_wizard->OnBack();
}

void CEditPartitionPage::OnHelpClicked() { m_wizard->OnHelp(); }
void CEditPartitionPage::OnQuitClicked() { m_wizard->DestoryDlg(); }
