/*
 * Keeps the state of one partition's move/resize edit as three sizes in MB: the free space before
 * it, its own size and the free space after it, together with its file system, cluster size and
 * used sectors. InitManager reads these from the item and its free neighbours, and keeps a copy as
 * the initial values that RestoreInitial puts back. The IfPre… methods shift free space between
 * before and after. The IfCur… methods pass the new size through the FAT or NTFS rules, which then
 * call ShrinkInto or GrowFrom. InitManager must run first, because every edit reads the neighbour
 * pointers and the cylinder size it fills, and UpdateUi sends the result to whichever dialog and
 * panel are set.
 */
#include "CMoveResizeManager.h"

#include "ItemQuery.h"
#include "LayoutAssert.h"
#include "MegaBytes.h"
#include "PartitionRules.h"
#include "vessmar/IDiskGeometry.h"
#include "vessmar/IFileSystemPartition.h"
#include "vessmar/IFileSystemPartitionExtendInfo.h"
#include "vessmar/IManagerItem.h"
#include "vessmar/IPartitionEntry.h"

namespace {

// Returns the size in MB of an item that exposes a partition entry, and 0 for any other item, so a
// neighbour without an entry adds no room.
double ItemMB(IManagerItem* item)
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(item);
    return entry != nullptr ? SectorsToMB(entry->GetSectorCount()) : 0.0;
}
}  // namespace

CMoveResizeManager::CMoveResizeManager() : CMoveResizeManager(false) {}

// Every pointer starts null and every size starts at zero, so nothing here gives meaningful
// results until InitManager has run.
CMoveResizeManager::CMoveResizeManager(bool dataMarginSmall)
    : m_pCurPartitionItem(nullptr), m_pPreItem(nullptr), m_pNextItem(nullptr), m_fileSystem(FILE_SYSTEM_FAT12),
      m_sectorsPerCluster(0), m_usedSectors(0), m_before(0), m_size(0), m_after(0), m_total(0),
      m_initFileSystem(FILE_SYSTEM_FAT12), m_initSectorsPerCluster(0), m_initUsedSectors(0), m_initBefore(0),
      m_initSize(0), m_initAfter(0), m_needCorrect(false), m_correctedBefore(0), m_correctedSize(0),
      m_correctedAfter(0), m_pDlg(nullptr), m_pAllDiskPanel(nullptr), m_cylinder(0),
      m_dataMarginSmall(dataMarginSmall), m_smallestFatSectors(0)
{
}

// Asserts that the item offers the file-system, extend-info and entry interfaces, then records its
// starting state.
void CMoveResizeManager::InitManager(IManagerItem* item)
{
    m_pCurPartitionItem = item;
    LAYOUT_ASSERT(nullptr != m_pCurPartitionItem, "__null != m_pCurPartitionItem", kMoveResizeSource);
    IFileSystemPartition* pFileSystemPartition = QueryItem<IFileSystemPartition>(item);
    LAYOUT_ASSERT(nullptr != pFileSystemPartition, "__null != pFileSystemPartition", kMoveResizeSource);
    IFileSystemPartitionExtendInfo* pFileSystemPartitionExtendInfo = QueryItem<IFileSystemPartitionExtendInfo>(item);
    LAYOUT_ASSERT(nullptr != pFileSystemPartitionExtendInfo, "__null != pFileSystemPartitionExtendInfo", kMoveResizeSource);
    IPartitionEntry* pPartitionEntry = QueryItem<IPartitionEntry>(item);
    LAYOUT_ASSERT(nullptr != pPartitionEntry, "__null != pPartitionEntry", kMoveResizeSource);

    m_initFileSystem = pFileSystemPartition->GetFileSystemType();
    const int cluster = pFileSystemPartitionExtendInfo->GetSectorsPerCluster();
    // A cluster count of zero or less is stored as 0, which GetNewFatInfoIfCanSuccessAdded checks
    // for before it divides by the initial cluster size.
    m_initSectorsPerCluster = cluster > 0 ? static_cast<uint32_t>(cluster) : 0;
    m_initUsedSectors = pFileSystemPartitionExtendInfo->GetUsedSectors();
    m_fileSystem = m_initFileSystem;
    m_sectorsPerCluster = m_initSectorsPerCluster;
    m_usedSectors = m_initUsedSectors;

    // Reset before the search because InitManager runs again on a re-created item when
    // UpdateManagerItem has to put the old partition back.
    m_pPreItem = nullptr;
    m_pNextItem = nullptr;
    FindPreAndNextItem(&m_pPreItem, &m_pNextItem, item);
    m_size = SectorsToMB(pPartitionEntry->GetSectorCount());
    // Only a free neighbour counts as room, and an occupied one adds 0. For example, 100 MB free
    // before and a partition after give before 100 and after 0.
    m_before = IsFreeNeighbourOf(m_pPreItem, item) ? ItemMB(m_pPreItem) : 0.0;
    m_after = IsFreeNeighbourOf(m_pNextItem, item) ? ItemMB(m_pNextItem) : 0.0;
    m_initSize = m_size;
    m_initBefore = m_before;
    m_initAfter = m_after;
    // The later edits only move MB between before, size and after, so m_total is assigned only
    // here.
    m_total = m_after + m_size + m_before;

    IDiskGeometry* geometry = QueryItem<IDiskGeometry>(item->GetParent());
    LAYOUT_ASSERT(nullptr != geometry, "__null != pDiskGeometry", kMoveResizeSource);
    // Gives one cylinder in MB. For example, 255 heads × 63 sectors = 16065 sectors, about 7.84
    // MB.
    const uint32_t perCylinder = geometry->GetTracksPerCylinder() * geometry->GetSectorsPerTrack();
    m_cylinder = SectorsToMB(perCylinder);
}

// Returns false for partition type 0 or when there is no file-system interface. FAT12 is accepted
// outright. FAT16, FAT32 and NTFS are accepted only with 1 to 128 sectors per cluster, and any
// other file system is refused.
bool CMoveResizeManager::IsMoveResizeEnable() const
{
    IPartitionEntry* entry = QueryItem<IPartitionEntry>(m_pCurPartitionItem);
    if (entry == nullptr || entry->GetPartitionType() == 0)
        return false;
    IFileSystemPartition* fs = QueryItem<IFileSystemPartition>(m_pCurPartitionItem);
    if (fs == nullptr)
        return false;
    const enumFILE_SYSTEM_TYPE type = fs->GetFileSystemType();
    if (type == FILE_SYSTEM_FAT12)
        return true;
    if (type != FILE_SYSTEM_FAT16 && type != FILE_SYSTEM_FAT32 && type != FILE_SYSTEM_NTFS)
        return false;
    IFileSystemPartitionExtendInfo* info = QueryItem<IFileSystemPartitionExtendInfo>(m_pCurPartitionItem);
    const int cluster = info != nullptr ? info->GetSectorsPerCluster() : 0;
    return cluster >= 1 && cluster <= 128;
}

bool CMoveResizeManager::IsFirstLogical() const
{
    // Returns false before InitManager, so BeforeRoom then offers all of m_before.
    return m_pCurPartitionItem != nullptr && IsFirstAndLogicalPartition(m_pCurPartitionItem);
}

double CMoveResizeManager::BeforeRoom() const
{
    // The first logical partition must keep one cylinder in front of it. For example, 20 MB before
    // with a 7.84 MB cylinder leaves 12.16 MB usable.
    return IsFirstLogical() ? m_before - m_cylinder : m_before;
}

double CMoveResizeManager::Room() const
{
    return m_after + BeforeRoom();
}

// Grows the free space before by taking it from the free space after, which moves the partition
// right without changing its size.
bool CMoveResizeManager::IfPrePartitionCanAdded(double newBefore)
{
    const double growth = newBefore - m_before;
    // A growth of 0.1 MB or less is refused as no change.
    if (growth <= 0.1)
        return false;
    // If the space after covers the growth, it is taken in full. Otherwise before takes all of
    // after and the move stops at the next item. For example, before 10, after 5 and newBefore 20
    // give before 15, after 0, and the method still returns true.
    if (growth - m_after <= kMBEpsilon) {
        m_before += growth;
        m_after -= growth;
    } else if (m_after >= 0) {
        m_before += m_after;
        m_after = 0;
    }
    return true;
}

// Moves the partition left: the MB leave the space before and join the space after.
bool CMoveResizeManager::IfPrePartitionCanReduced(double newBefore)
{
    double reduction = m_before - newBefore;
    // For the first logical partition, a newBefore under one cylinder is raised to exactly one
    // cylinder. For example, before 20, cylinder 7.84 and newBefore 3 give a reduction of 12.16.
    if (IsFirstLogical()) {
        if (newBefore <= m_cylinder - kMBEpsilon)
            reduction = m_before - m_cylinder;
    } else if (newBefore <= 0) {
        if (m_before < 0)
            return false;
        reduction = m_before;
    }
    // A reduction no bigger than kMBEpsilon fails, and so does a newBefore larger than before.
    if (reduction <= kMBEpsilon)
        return false;
    m_before -= reduction;
    m_after += reduction;
    return true;
}

bool CMoveResizeManager::IfCurPartitionCanReduced(double newSize, bool oneSide, bool side)
{
    // Sizes under one cylinder are raised to one cylinder before the file-system rules run. File
    // systems other than FAT and NTFS are never shrunk.
    if (newSize < m_cylinder)
        newSize = m_cylinder;
    switch (m_fileSystem) {
    case FILE_SYSTEM_FAT12:
    case FILE_SYSTEM_FAT16:
    case FILE_SYSTEM_FAT32:
        return FatPartitionReduced(newSize, oneSide, side);
    case FILE_SYSTEM_NTFS:
        return NtfsPartitionReduced(newSize, oneSide, side);
    default:
        return false;
    }
}

bool CMoveResizeManager::IfCurPartitionCanAdded(double newSize, bool oneSide, bool side)
{
    const double room = Room();
    // A size past the available room is capped. For example, size 100, room 30 and newSize 200
    // become 130.
    if (newSize - m_size - room >= kMBEpsilon)
        newSize = m_size + room;
    switch (m_fileSystem) {
    case FILE_SYSTEM_FAT12:
    case FILE_SYSTEM_FAT16:
    case FILE_SYSTEM_FAT32:
        return FatPartitionAdded(newSize, oneSide, side);
    case FILE_SYSTEM_NTFS:
        return NtfsPartitionAdded(newSize, oneSide, side);
    default:
        return false;
    }
}

// The freed MB go to before only for a one-sided shrink with side false, and to after in every
// other case. The size never drops under minimum. For example, size 100, d 60 and minimum 50 give
// size 50 and add 50 to the gap.
bool CMoveResizeManager::ShrinkInto(double d, double minimum, bool oneSide, bool side)
{
    double& gap = (oneSide && !side) ? m_before : m_after;
    if (m_size - d - minimum <= -kMBEpsilon) {
        gap += m_size - minimum;
        m_size = minimum;
    } else {
        m_size -= d;
        gap += d;
    }
    return true;
}

// A two-sided growth is capped at Room() and takes from after first, then from before. For
// example, after 5, before 20 and d 10 give after 0, before 15. A one-sided growth with side false
// uses only after, with side true only BeforeRoom(), and fails when that side is short.
bool CMoveResizeManager::GrowFrom(double d, bool oneSide, bool side)
{
    if (!oneSide) {
        const double room = Room();
        if (d - room > kMBEpsilon) {
            // With no room left the growth fails; otherwise it shrinks to what fits.
            if (room <= 0)
                return false;
            d = room;
        }
        if (d <= m_after) {
            m_after -= d;
        } else {
            m_before -= d - m_after;
            m_after = 0;
        }
    } else if (!side) {
        if (d - m_after > kMBEpsilon)
            return false;
        // A growth that exceeds after by no more than kMBEpsilon can leave a tiny negative value,
        // which is cleared.
        m_after -= d;
        if (m_after < 0)
            m_after = 0;
    } else {
        if (d - BeforeRoom() > kMBEpsilon)
            return false;
        m_before -= d;
    }
    m_size += d;
    return true;
}

void CMoveResizeManager::SetFileSystemType(enumFILE_SYSTEM_TYPE fs)
{
    m_fileSystem = fs;
}

void CMoveResizeManager::SetMoveResizeInterface(IMoveResizeDlg* dlg)
{
    m_pDlg = dlg;
}

void CMoveResizeManager::SetAllDiskPanelInterface(IAllDiskPanel* panel)
{
    m_pAllDiskPanel = panel;
}

// Free sizes within kMBEpsilon are shown as 0 in the dialog, while the panel receives the full
// GetOutParam record. A dialog or panel that was never set is skipped.
void CMoveResizeManager::UpdateUi(bool redraw, bool setSpins)
{
    if (m_pDlg != nullptr) {
        MOVERESIZ_DLG_INFO info{};
        info.dPreSize = m_before <= kMBEpsilon ? 0.0 : m_before;
        info.dCurSize = m_size;
        info.dNextSize = m_after <= kMBEpsilon ? 0.0 : m_after;
        info.fileSystem = static_cast<uint32_t>(m_fileSystem);
        info.u64UsedSectors = m_usedSectors;
        info.u32SectorsPerCluster = m_sectorsPerCluster;
        m_pDlg->UpdateDlg(info, redraw, setSpins);
    }
    if (m_pAllDiskPanel != nullptr) {
        MOVERESIZE_MANAGER_PARAM param{};
        GetOutParam(param);
        m_pAllDiskPanel->UpdatePanel(param);
    }
}

// Overwrites the three parts without any room checks and drops a pending correction.
void CMoveResizeManager::SetLayout(double before, double size, double after)
{
    m_before = before;
    m_size = size;
    m_after = after;
    m_needCorrect = false;
}

// Adopts the layout that CorrectPartitionSize stored, then redraws with setSpins.
void CMoveResizeManager::UpdateUiWithCorrectedValue()
{
    m_before = m_correctedBefore;
    m_size = m_correctedSize;
    m_after = m_correctedAfter;
    UpdateUi(true, true);
}

// Each field is copied from the current state, and free sizes under kMBEpsilon are reported as 0.
void CMoveResizeManager::GetOutParam(MOVERESIZE_MANAGER_PARAM& param)
{
    param.fileSystem = static_cast<uint32_t>(m_fileSystem);
    param.u32SectorsPerCluster = m_sectorsPerCluster;
    param.u64UsedSectors = m_usedSectors;
    param.dPreSize = m_before < kMBEpsilon ? 0.0 : m_before;
    param.dCurSize = m_size;
    param.dNextSize = m_after < kMBEpsilon ? 0.0 : m_after;
    param.dTotalSize = m_total;
    param.dCorrectedPreSize = m_correctedBefore;
    param.dCorrectedCurSize = m_correctedSize;
    param.dCorrectedNextSize = m_correctedAfter;
    param.dCylinderSize = m_cylinder;
}

bool CMoveResizeManager::IfNeedCorrectPartitionSize()
{
    return m_needCorrect;
}

// Acts only when the partition begins at the disk start, meaning there is no item before it or a
// free one no larger than a cylinder. Turning it logical reserves a cylinder in front, taken from
// after when after exceeds a cylinder, otherwise from the size. Turning it primary with exactly
// one cylinder before gives that cylinder back, to after if the size would pass the file system's
// limit, otherwise to the size.
void CMoveResizeManager::SetPrimaryLogical(bool primary)
{
    if (m_pCurPartitionItem == nullptr)
        return;
    IDiskGeometry* geometry = QueryItem<IDiskGeometry>(m_pCurPartitionItem->GetParent());
    LAYOUT_ASSERT(nullptr != geometry, "__null != pDiskGeometry", kMoveResizeSource);
    const uint64_t perCylinder = static_cast<uint64_t>(geometry->GetTracksPerCylinder()) * geometry->GetSectorsPerTrack();
    IPartitionEntry* previous = QueryItem<IPartitionEntry>(m_pPreItem);
    const bool atDiskStart = m_pPreItem == nullptr ||
                             (IsFreeNeighbourOf(m_pPreItem, m_pCurPartitionItem) &&
                              previous->GetSectorCount() <= perCylinder);
    // Resizing the partition itself is allowed only for m_fileSystem values up to FILE_SYSTEM_NTFS
    // in the enum.
    const bool known = m_fileSystem <= FILE_SYSTEM_NTFS;
    if (atDiskStart) {
        if (!primary && m_before < m_cylinder - kMBEpsilon) {
            if (m_after > m_cylinder) {
                m_before += m_cylinder;
                m_after -= m_cylinder;
            } else if (known) {
                m_before += m_cylinder;
                m_size -= m_cylinder;
            }
        } else if (primary && MBEqual(m_before, m_cylinder)) {
            // The largest size depends on the file system. The freed cylinder joins the size only
            // when the size stays at or under that limit minus one cylinder.
            double largest = 2097151.9995117188;
            if (m_fileSystem == FILE_SYSTEM_FAT12 || m_fileSystem == FILE_SYSTEM_FAT16)
                largest = 4095.1796875;
            else if (m_fileSystem == FILE_SYSTEM_FAT32)
                largest = 512000;
            if (m_size > largest - m_cylinder) {
                m_before -= m_cylinder;
                m_after += m_cylinder;
            } else if (known) {
                m_before -= m_cylinder;
                m_size += m_cylinder;
            }
        }
    }
    // Redraws in every case, even when no branch changed anything.
    UpdateUi(true, true);
}

// Leaves m_needCorrect and the corrected layout as they are; DropEdit clears those as well.
void CMoveResizeManager::RestoreInitial()
{
    m_fileSystem = m_initFileSystem;
    m_sectorsPerCluster = m_initSectorsPerCluster;
    m_usedSectors = m_initUsedSectors;
    m_before = m_initBefore;
    m_size = m_initSize;
    m_after = m_initAfter;
}
