/*
 * Sets up and reads one partition for a backup. InitVolume gets the disk and partition records
 * from the enumeration object, refuses unusable disks and free stretches, opens the raw device on
 * the disk and then tries a snapshot. ReadVolumeSectors picks the read path: the started snapshot
 * (with the partition's tail read raw), the snapshot's plain reads, or raw disk reads at the
 * partition's offset. The static callbacks and Report pass the file-system reader's and the copy's
 * traffic to the creator's callbacks with its context, and a cancelled answer from the progress
 * callback sets stop_. InitVolume must run first, since reads and writes return kNotReady until
 * the device and callbacks are set.
 */
#include "CVolumeItem.h"

#include <algorithm>
#include <windows.h>

#include <cwctype>
#include <new>

#include "BackupKinds.h"
#include "BackupTrace.h"
#include "FileDiskPlace.h"
#include "ICensa.h"
#include "IKSDevIO.h"
#include "IKSQuelm.h"
#include "KSResult.h"
#include "TextForms.h"

using namespace backup_kinds;

CVolumeItem::CVolumeItem(const KSVolumeServices& services) : services_(services) {}

CVolumeItem::~CVolumeItem()
{
    // The snapshot is closed before its reference is released, so a snapshot that is still open
    // ends with the item.
    if (snapshot_ != nullptr) {
        snapshot_->Close();
        snapshot_->Release();
    }
    if (device_ != nullptr)
        device_->Release();
    if (fsReader_ != nullptr)
        fsReader_->Release();
    DebugPrint("Read time %llu.\n", static_cast<unsigned long long>(readTimeMs_));
}

// Stores the code in last_ and returns it unchanged, so every exit records its result, including 0
// on success.
unsigned long CVolumeItem::Fail(unsigned long code)
{
    last_ = code;
    return code;
}

// The object deletes itself, so the caller must not touch it after this call.
unsigned long CVolumeItem::Release()
{
    delete this;
    return 0;
}

unsigned long CVolumeItem::GetCancel() { return stop_.load(); }

// Copy loops and the preserved-block callback stop at any nonzero value stored here.
unsigned long CVolumeItem::SetCancel(unsigned long flag)
{
    stop_.store(flag);
    return 0;
}

_KS_VOLUME* CVolumeItem::GetVolumeInfo() { return &volume_; }

// This short form gives no image path, callbacks or context, so CallBack later returns kNotReady
// and Report reports nothing.
unsigned long CVolumeItem::InitVolume(_KS_VOLUME_ITEM item, const wchar_t* tempFolder)
{
    return InitVolume(item, tempFolder, nullptr, nullptr, nullptr, nullptr, 0, 0);
}

// The letter of a folder's drive when its root is a real drive; 0 otherwise.
wchar_t CVolumeItem::LetterOfFolder(const std::wstring& folder) const
{
    // The letter is the character before the first colon: "E:\Temp" gives L'E'. A path with no
    // colon, or a colon in first place, gives 0.
    if (folder.empty())
        return 0;
    std::wstring root = folder;
    if (root.back() != L'\\')
        root.push_back(L'\\');
    const UINT type = GetDriveTypeW(root.c_str());
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR)
        return 0;
    const size_t colon = folder.find(L':');
    return colon == std::wstring::npos || colon == 0 ? 0 : folder[colon - 1];
}

unsigned long CVolumeItem::InitVolume(_KS_VOLUME_ITEM item, const wchar_t* tempFolder, const wchar_t* imagePath,
                                      KS_VOLUME_WRITE_CALLBACK write, KS_VOLUME_PROGRESS_CALLBACK progress,
                                      void* context, unsigned long sectorBySector, unsigned long checkDiskError)
{
    tempFolder_ = tempFolder != nullptr ? tempFolder : L"";
    imagePath_ = imagePath != nullptr ? imagePath : L"";
    write_ = write;
    progress_ = progress;
    context_ = context;
    checkDiskError_ = checkDiskError;
    // Checking disk errors forces a sector-by-sector copy even when that was not asked for.
    sectorBySector_ = (sectorBySector != 0 || checkDiskError != 0) ? 1 : 0;
    diskNumber_ = item.DiskNumber;
    partitionNumber_ = item.PartitionNumber;
    DebugPrint("Init Volume:");
    DebugPrint("Temp folder \"%s\"", NarrowText(tempFolder_).c_str());
    DebugPrint("Image path \"%s\"", NarrowText(imagePath_).c_str());
    DebugPrint("bSecBySec %lu, bChkdskErr %lu.", sectorBySector_, checkDiskError_);

    censa_ = services_.createCensa != nullptr ? services_.createCensa() : nullptr;
    if (censa_ == nullptr)
        return Fail(KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kNotReady)));
    DebugPrint("Query information of disk %lu.", diskNumber_);
    // Cleared first, so any field GetDiskInfo leaves unset reads as zero.
    disk_ = _KS_DISK_INFO{};
    unsigned long rc = censa_->GetDiskInfo(diskNumber_, &disk_);
    if (KSFailed(rc))
        return Fail(KS_TRACE(rc));
    DebugPrint("Disk %lu: dynamic %u, baddisk %u, total sectors %llu, cylinder %llu, heads %u, secpertrack %u, "
               "secsize %u.",
               diskNumber_, disk_.Dynamic, disk_.BadDisk, static_cast<unsigned long long>(disk_.TotalSectors),
               static_cast<unsigned long long>(disk_.Cylinders), disk_.TracksPerCylinder, disk_.SectorsPerTrack,
               disk_.BytesPerSector);
    // Bad disks and disk types 0 and 1 are refused as the wrong object, before any partition is
    // looked at.
    if (disk_.BadDisk != 0 || disk_.DiskType == 0 || disk_.DiskType == 1)
        return Fail(KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_WRONG_OBJECT)));

    DebugPrint("Query information of partition %lu.", partitionNumber_);
    unsigned long long hidden = 0;
    rc = censa_->GetPartitionInfo(diskNumber_, partitionNumber_, &partition_, &hidden);
    if (KSFailed(rc))
        return Fail(KS_TRACE(rc));
    hiddenSectors_ = hidden;
    // The enumeration lists the free stretches of a disk among its partitions: they
    // hold no volume, and a set made of one would claim a partition that is not there.
    if (partition_.PartitionType == 0)
        return Fail(KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_BAD_ARGUMENT)));
    DebugPrint("Partition %lu: type 0x%X primary %u, letter %c, hidden %llu, start %llu, total %llu, used %llu, "
               "clustersize %u.",
               partitionNumber_, partition_.PartitionType, partition_.Primary,
               partition_.DriveLetter != 0 ? partition_.DriveLetter : ' ', hidden,
               static_cast<unsigned long long>(partition_.StartSector),
               static_cast<unsigned long long>(partition_.SectorCount),
               static_cast<unsigned long long>(partition_.UsedSectors), partition_.SectorsPerCluster);

    void* object = nullptr;
    rc = services_.createDevIO(KS_DEVIO_VERSION, KS_DEVIO_KIND, &object);
    if (KSFailed(rc))
        return Fail(KS_TRACE(rc));
    // The device is opened on the whole disk, not on the partition. Partition offsets are added
    // per read in ReadRaw's callers.
    device_ = static_cast<IKSDevIO*>(object);
    rc = device_->Open(censa_->GetDiskPath(diskNumber_).c_str());
    if (KSFailed(rc))
        return Fail(KS_TRACE(rc));
    // OpenSnapshot's result, success included, becomes InitVolume's recorded result.
    return Fail(OpenSnapshot());
}

// The test is a half-open overlap. With a partition at 2048 holding 1000 sectors (2048 to 3048)
// and a place at 3000 holding 100, 3000 < 3048 and 2048 < 3100 both hold, so the folder is on the
// volume.
bool CVolumeItem::FolderOnVolume(const std::wstring& folder) const
{
    if (folder.empty())
        return false;
    const FileDiskPlace place = FindFileDiskPlace(folder);
    if (!place.onDisk || place.disk != diskNumber_)
        return false;
    if (place.sectors == 0)
        return true; // a file system over the whole disk holds every partition's sectors
    const uint64_t first = partition_.StartSector;
    const uint64_t end = first + partition_.SectorCount;
    return place.start < end && first < place.start + place.sectors;
}

unsigned long CVolumeItem::RefuseImageOnVolume() const
{
    // Only an image on this volume is refused, and only when it would be read live: sector by
    // sector, or with no snapshot.
    if (!imageOnVolume_ || (sectorBySector_ == 0 && snapshot_ != nullptr))
        return 0;
    DebugPrint("The image is written into the volume it copies.");
    return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kLiveVolumeHoldsImage));
}

unsigned long CVolumeItem::OpenSnapshot()
{
    // The folder is the path up to its last separator: "E:\sets\a.img" gives "E:\sets". A path
    // with no separator is taken whole.
    const size_t cut = imagePath_.find_last_of(L"\\/");
    const std::wstring imageFolder = cut == std::wstring::npos ? imagePath_ : imagePath_.substr(0, cut);
    // Found by where its folder lies (a volume of Linux has no letter), or below by
    // the drive letter both share.
    imageOnVolume_ = FolderOnVolume(imageFolder);
    const char letter = partition_.DriveLetter;
    // Without a drive letter, or with file-system type 7, no snapshot is created and the volume is
    // read raw.
    if (!std::isalpha(static_cast<unsigned char>(letter)) || partition_.FileSystemType == 7)
        return RefuseImageOnVolume();
    void* object = nullptr;
    unsigned long rc = services_.createQuelm(KS_QUELM_VERSION, KS_QUELM_KIND, &object);
    if (KSFailed(rc))
        return KS_TRACE(rc);
    snapshot_ = static_cast<IKSQuelm*>(object);
    // The temp letter comes from the given folder, or otherwise from the first character of the
    // system temp path.
    if (!tempFolder_.empty()) {
        tempLetter_ = LetterOfFolder(tempFolder_);
    } else {
        wchar_t temp[MAX_PATH + 1] = {};
        if (GetTempPathW(MAX_PATH, temp) != 0)
            tempLetter_ = temp[0];
    }
    imageLetter_ = LetterOfFolder(imageFolder);
    // Letters are compared in upper case, so 'e' and 'E' match. An unknown letter (0) never
    // matches, because letter is alphabetic here.
    const wchar_t mine = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(letter)));
    if (mine == static_cast<wchar_t>(std::towupper(static_cast<wint_t>(imageLetter_))))
        imageOnVolume_ = true;
    const bool holdsOurFiles = imageOnVolume_ ||
                               mine == static_cast<wchar_t>(std::towupper(static_cast<wint_t>(tempLetter_)));
    // A sector-by-sector copy reads the live volume, so a volume holding the image or the temp
    // files is refused before any snapshot is opened.
    if (sectorBySector_ != 0 && holdsOurFiles)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kLiveVolumeHoldsImage));
    const wchar_t name[3] = {static_cast<wchar_t>(letter), L':', 0};
    rc = snapshot_->Open(name, tempFolder_.c_str());
    // A snapshot that will not open is not an error. Reads fall back to the raw disk, and
    // RefuseImageOnVolume then refuses if the image is on this volume.
    if (KSFailed(rc)) {
        DebugPrint("Snapshot of %c: not available (0x%lX); reading the volume as it is.", letter, rc);
        snapshot_->Release();
        snapshot_ = nullptr;
    }
    return RefuseImageOnVolume();
}

unsigned long CVolumeItem::ReadSectors(unsigned long long firstSector, unsigned long count, void* buffer)
{
    return ReadVolumeSectors(firstSector, count, buffer, 0);
}

unsigned long CVolumeItem::CallBack(unsigned long long firstSector, unsigned long count, void* buffer,
                                    unsigned long mode)
{
    if (write_ == nullptr)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kNotReady));
    return write_(context_, firstSector, count, buffer, mode);
}

unsigned long CVolumeItem::ReadRaw(uint64_t diskSector, unsigned long count, void* buffer)
{
    if (device_ == nullptr)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kNotReady));
    // The device takes the sector as two 32-bit halves: sector 0x100000010 becomes low 0x10 and
    // high 1.
    return device_->Read(static_cast<unsigned long>(diskSector & 0xFFFFFFFFu),
                         static_cast<unsigned long>(diskSector >> 32), count, buffer);
}

unsigned long CVolumeItem::ReadVolumeSectors(unsigned long long firstSector, unsigned long count, void* buffer,
                                             unsigned long mode)
{
    if (buffer == nullptr)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_BAD_ARGUMENT));
    // Never past the partition: the next partition's sectors are not this volume's.
    if (firstSector > partition_.SectorCount || count > partition_.SectorCount - firstSector)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_BAD_ARGUMENT));
    const DWORD started = GetTickCount();
    unsigned long rc;
    // After the snapshot has started, reads go through ReadSnapshot. Before that, a lettered
    // volume that is not file-system type 7 is read through the snapshot object's ReadSectors.
    if (snapshotReads_.load() && snapshot_ != nullptr) {
        // The snapshot serves the volume's sectors as they were at its start; only
        // what lies past the volume (the partition's last sectors) is read from the disk.
        const uint64_t inside = firstSector < volumeLength_ ? std::min<uint64_t>(count, volumeLength_ - firstSector) : 0;
        rc = 0;
        if (inside != 0)
            rc = snapshot_->ReadSnapshot(firstSector, static_cast<unsigned long>(inside), buffer,
                                         static_cast<unsigned char>(mode));
        if (KSSucceeded(rc) && inside < count)
            rc = ReadRaw(partition_.StartSector + firstSector + inside, static_cast<unsigned long>(count - inside),
                         static_cast<unsigned char*>(buffer) + inside * (volume_.BytesPerSector != 0 ? volume_.BytesPerSector : 512));
    } else if (snapshot_ != nullptr && std::isalpha(static_cast<unsigned char>(partition_.DriveLetter)) &&
               partition_.FileSystemType != 7) {
        rc = snapshot_->ReadSectors(firstSector, count, buffer);
    } else {
        rc = ReadRaw(partition_.StartSector + firstSector, count, buffer);
    }
    // The DWORD difference stays correct across one wrap of the tick count. The total is printed
    // by the destructor.
    readTimeMs_ += static_cast<DWORD>(GetTickCount() - started);
    return rc;
}

// The context is the item registered with the file-system reader, so each call is routed to that
// item's own read path.
unsigned long CVolumeItem::FsReadCallback(void* context, unsigned long long firstSector, unsigned long count,
                                          void* buffer)
{
    return static_cast<CVolumeItem*>(context)->ReadSectors(firstSector, count, buffer);
}

unsigned long CVolumeItem::FsWriteCallback(void* context, unsigned long long firstSector, unsigned long count,
                                           void* buffer, unsigned long mode)
{
    return static_cast<CVolumeItem*>(context)->CallBack(firstSector, count, buffer, mode);
}

// With no progress callback, nothing is reported and 0 is returned. A cancelled kind from the
// callback sets stop_, which ends the copy loops, and the result is passed back as it came.
unsigned long CVolumeItem::Report(unsigned long state, uint64_t bytes, unsigned long itemPercent)
{
    if (progress_ == nullptr)
        return 0;
    const unsigned long rc = progress_(context_, state, bytes, itemPercent);
    if (KSResultKind(rc) == KS_KIND_CANCELLED)
        stop_.store(1);
    return rc;
}
