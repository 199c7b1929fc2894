// Size edits of CMoveResizeManager: FAT partitions (which may change variant and
// cluster size), NTFS partitions, and the correction when the data outgrows the size.
#include <algorithm>

#include "CMoveResizeManager.h"
#include "MegaBytes.h"
#include "PartitionRules.h"

namespace {
// Upper limit on the size a FAT growth may request; FatPartitionAdded caps larger requests here.
const double kFatLargestEditMB = 511990;
// Smallest size an NTFS shrink may request; smaller requests are raised to it.
const double kNtfsSmallestEditMB = 7.9;
}  // namespace

// Checks a FAT size against the initial state, not the current one. It refuses sizes under 2 MB, a
// FAT32 partition that would need another variant, and any size under the initial used sectors.
// The cluster size chosen for the fitting variant must also lie in that variant's range.
bool CMoveResizeManager::GetNewFatInfoIfCanSuccessReduced(double mb, enumFILE_SYSTEM_TYPE& fs, unsigned long& cluster,
                                                          unsigned long long& used)
{
    if (mb < 2.0 - kMBEpsilon)
        return false;
    enumFILE_SYSTEM_TYPE fit = GetFitFileSystem(m_initFileSystem, mb, false);
    if (m_initFileSystem == FILE_SYSTEM_FAT32 && fit != FILE_SYSTEM_FAT32)
        return false;
    if (mb < SectorsToMB(m_initUsedSectors) - kMBEpsilon)
        return false;
    const unsigned long newCluster = GetReducedNewClusterSize(fit, mb, false);
    // GetFatMinAndMaxClusterSize reads m_fileSystem, so it is switched to the candidate only for
    // that call and restored at once.
    const enumFILE_SYSTEM_TYPE kept = m_fileSystem;
    m_fileSystem = fit;
    unsigned long minCluster = 0, maxCluster = 0;
    GetFatMinAndMaxClusterSize(minCluster, maxCluster, false);
    m_fileSystem = kept;
    if (minCluster > maxCluster || newCluster < minCluster || newCluster > maxCluster)
        return false;
    fs = fit;
    cluster = newCluster;
    // This is the initial count; callers recompute it with FatUsedAfter.
    used = m_initUsedSectors;
    return true;
}

bool CMoveResizeManager::GetNewFatInfoIfCanSuccessAdded(double mb, enumFILE_SYSTEM_TYPE& fs, unsigned long& cluster,
                                                        unsigned long long& used)
{
    // Sizes over 512000 MB are refused outright.
    if (mb > 512000)
        return false;
    enumFILE_SYSTEM_TYPE fit = GetFitFileSystem(m_initFileSystem, mb, true);
    const unsigned long newCluster = GetAddedNewClusterSize(fit, mb, false);
    const enumFILE_SYSTEM_TYPE kept = m_fileSystem;
    m_fileSystem = fit;
    unsigned long minCluster = 0, maxCluster = 0;
    GetFatMinAndMaxClusterSize(minCluster, maxCluster, false);
    m_fileSystem = kept;
    if (minCluster > maxCluster || newCluster < minCluster || newCluster > maxCluster)
        return false;
    fs = fit;
    // When clusters grow, used sectors scale by the integer ratio. For example, 1000 used at 4
    // sectors per cluster moving to 16 gives 4000, and any remainder in the ratio is dropped.
    used = (m_initSectorsPerCluster != 0 && newCluster > m_initSectorsPerCluster)
               ? m_initUsedSectors * (newCluster / m_initSectorsPerCluster)
               : m_initUsedSectors;
    // On the same variant the cluster size never falls under the initial one.
    cluster = fit == m_initFileSystem ? std::max<unsigned long>(newCluster, m_initSectorsPerCluster) : newCluster;
    return true;
}

// Clamps the request in steps: never under the used sectors, the copier floor or
// kFatRaisedSmallestMB, and a size between kFat12TopMB and kFat16BottomMB drops to kFat12TopMB.
bool CMoveResizeManager::FatPartitionReduced(double mb, bool oneSide, bool side)
{
    if (mb < SectorsToMB(m_usedSectors))
        return false;
    // One sector more than the fewest keeps the MB arithmetic from rounding below it.
    const double smallest = m_smallestFatSectors != 0 ? SectorsToMB(m_smallestFatSectors + 1) : 0.0;
    if (mb < smallest)
        mb = smallest;
    if (mb > kFat12TopMB && mb < kFat16BottomMB)
        mb = kFat12TopMB;
    if (mb < kFatRaisedSmallestMB)
        mb = kFatRaisedSmallestMB;
    // After clamping, a size not smaller than the current one is no shrink, so it fails.
    if (m_size - mb < kMBEpsilon)
        return false;
    // Returning to the initial size also brings back the initial file system, cluster size and
    // used sectors.
    if (MBEqual(mb, m_initSize)) {
        RestoreInitial();
        return true;
    }
    enumFILE_SYSTEM_TYPE fs = m_fileSystem;
    unsigned long cluster = 0;
    unsigned long long used = 0;
    // The target is compared with the initial size, not the current one, so a shrink that still
    // ends above the start goes through the growth rules.
    const bool fits = mb > m_initSize ? GetNewFatInfoIfCanSuccessAdded(mb, fs, cluster, used)
                                      : GetNewFatInfoIfCanSuccessReduced(mb, fs, cluster, used);
    if (!fits)
        return false;
    used = FatUsedAfter(fs, MBToSectors(mb), cluster);
    const double margin = SectorsToMB(DataMargin(used));
    // The size is raised to what the data needs. If that leaves nothing to shrink, the method
    // fails before any state changes.
    mb = std::max(mb, margin);
    if (m_size - mb < kMBEpsilon)
        return false;  // the data leaves no room to shrink into
    m_fileSystem = fs;
    m_sectorsPerCluster = static_cast<uint32_t>(cluster);
    m_usedSectors = used;
    if (SectorsToMB(used) <= mb)
        m_needCorrect = false;
    // margin is the floor passed to ShrinkInto, so the partition never shrinks under its data.
    return ShrinkInto(m_size - mb, margin, oneSide, side);
}

bool CMoveResizeManager::FatPartitionAdded(double mb, bool oneSide, bool side)
{
    mb = std::min(mb, kFatLargestEditMB);
    // Inside the gap between the FAT12 and FAT16 limits, a growth jumps up to kFat16BottomMB, the
    // opposite of the shrink.
    if (mb > kFat12TopMB && mb < kFat16BottomMB)
        mb = kFat16BottomMB;
    if (mb - m_size < kMBEpsilon)
        return false;
    if (MBEqual(mb, m_initSize)) {
        RestoreInitial();
        return true;
    }
    enumFILE_SYSTEM_TYPE fs = m_fileSystem;
    unsigned long cluster = 0;
    unsigned long long used = 0;
    const bool fits = mb > m_initSize ? GetNewFatInfoIfCanSuccessAdded(mb, fs, cluster, used)
                                      : GetNewFatInfoIfCanSuccessReduced(mb, fs, cluster, used);
    if (!fits)
        return false;
    used = FatUsedAfter(fs, MBToSectors(mb), cluster);
    // When bigger clusters leave the data larger than the size asked for, the edit
    // follows the pointer and the layout that fits the data is kept aside.
    const double needed = SectorsToMB(DataMargin(used));
    // For example, a request of 100 MB when the data needs 120 sets m_needCorrect and stores a 120
    // MB layout, while the visible layout still grows to 100.
    if (mb < needed - kMBEpsilon) {
        m_needCorrect = true;
        if (!CorrectPartitionSize(fs, cluster, used, m_before, m_size, m_after, needed, oneSide, side)) {
            m_needCorrect = false;
            return false;
        }
    } else {
        m_needCorrect = false;
    }
    // The new file-system values go in before GrowFrom and are taken back if it fails, so a
    // refused growth changes none of them.
    const enumFILE_SYSTEM_TYPE keptFs = m_fileSystem;
    const uint32_t keptCluster = m_sectorsPerCluster;
    const uint64_t keptUsed = m_usedSectors;
    m_fileSystem = fs;
    m_sectorsPerCluster = static_cast<uint32_t>(cluster);
    m_usedSectors = used;
    if (!GrowFrom(mb - m_size, oneSide, side)) {
        m_fileSystem = keptFs;
        m_sectorsPerCluster = keptCluster;
        m_usedSectors = keptUsed;
        m_needCorrect = false;
        return false;
    }
    return true;
}

// Refuses a size under the data margin, raises the rest to kNtfsSmallestEditMB, and then requires
// at least the NTFS minimum, which also serves as the ShrinkInto floor.
bool CMoveResizeManager::NtfsPartitionReduced(double mb, bool oneSide, bool side)
{
    const double margin = SectorsToMB(DataMargin(m_usedSectors));
    if (mb < margin)
        return false;
    mb = std::max(mb, kNtfsSmallestEditMB);
    double minMB = 0, maxMB = 0;
    GetNtfsMinAndMaxSize(minMB, maxMB);
    if (m_size - mb < kMBEpsilon || !IsMoveResizeEnable() || mb < minMB - kMBEpsilon)
        return false;
    return ShrinkInto(m_size - mb, minMB, oneSide, side);
}

bool CMoveResizeManager::NtfsPartitionAdded(double mb, bool oneSide, bool side)
{
    double minMB = 0, maxMB = 0;
    GetNtfsMinAndMaxSize(minMB, maxMB);
    // The growth must stay at least kMBEpsilon under maxMB, and a partition that
    // IsMoveResizeEnable rejects is never grown.
    if (mb - m_size < kMBEpsilon || !IsMoveResizeEnable() || mb - maxMB >= kMBEpsilon)
        return false;
    return GrowFrom(mb - m_size, oneSide, side);
}

// needed is the size the data takes (used sectors with their margin), in MB.
bool CMoveResizeManager::CorrectPartitionSize(enumFILE_SYSTEM_TYPE fs, unsigned long cluster, unsigned long long used,
                                              double before, double size, double after, double needed, bool oneSide,
                                              bool side)
{
    // Takes the growth from the same sides the edit uses: both sides, after only, or the usable
    // part of before only.
    const double growth = needed - size;
    const double beforeRoom = IsFirstLogical() ? before - m_cylinder : before;
    double room = after + beforeRoom;
    if (oneSide)
        room = side ? beforeRoom : after;
    // When the room cannot hold the growth, the corrected layout is the unchanged one and false is
    // returned. In that case fs and used still go into the current state, and the cluster size
    // goes back to the initial value.
    if (growth - room >= kMBEpsilon) {
        m_correctedBefore = before;
        m_correctedSize = size;
        m_correctedAfter = after;
        m_sectorsPerCluster = m_initSectorsPerCluster;
        m_fileSystem = fs;
        m_usedSectors = used;
        (void)cluster;
        return false;
    }
    m_correctedSize = needed;
    if (oneSide && side) {
        m_correctedBefore = before - growth;
        m_correctedAfter = after;
    } else if (oneSide || growth - after < kMBEpsilon) {
        // The growth fits into the free space after: the partition keeps its start.
        m_correctedBefore = before;
        m_correctedAfter = after - growth;
    } else {
        m_correctedBefore = before - (growth - after);
        m_correctedAfter = 0;
    }
    return true;
}

void CMoveResizeManager::SetCluster(unsigned long sectorsPerCluster)
{
    // Asking for the same cluster size does nothing. For enum values past FILE_SYSTEM_FAT32, only
    // the count and the display change.
    if (sectorsPerCluster == m_sectorsPerCluster)
        return;
    m_sectorsPerCluster = static_cast<uint32_t>(sectorsPerCluster);
    if (m_fileSystem > FILE_SYSTEM_FAT32) {
        UpdateUi(true, true);
        return;
    }
    m_usedSectors = FatUsedAfter(m_fileSystem, MBToSectors(m_size), sectorsPerCluster);
    const FatClusterWindow window = FatClusterCountWindow(m_fileSystem);
    // Bounds the size that keeps the cluster count inside the variant's window at this cluster
    // size, with a 0.1 MB guard on each side. The data margin wins when it is larger.
    double smallest = static_cast<double>(((window.smallest + 511) / 512) * sectorsPerCluster * 5160) / 2048.0 / 10.0 + 0.1;
    const double largest = (static_cast<double>(sectorsPerCluster) * window.largest * 10) / 2048.0 / 10.0 - 0.1;
    smallest = std::max(smallest, SectorsToMB(DataMargin(m_usedSectors)));
    // A size that is too small grows from after first, then from before. For example, size 10,
    // smallest 15 and after 3 give after 0 and 2 MB taken from before.
    if (smallest - m_size > kMBEpsilon) {
        double growth = smallest - m_size;
        const double fromAfter = std::min(growth, std::max(m_after, 0.0));
        m_after -= fromAfter;
        growth -= fromAfter;
        m_before -= growth;
        m_size = smallest;
    } else if (largest < m_size - kMBEpsilon) {
        // A size that is too large gives its excess to after.
        m_after += m_size - largest;
        m_size = largest;
    }
    UpdateUi(true, true);
}
