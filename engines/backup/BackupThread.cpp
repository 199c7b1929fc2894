// The worker: readers for every item, the image set opened and begun, each volume
// copied, the set ended and closed; a failed run leaves no file behind.
#include "IBackup.h"

#include <cstdio>
#include <cwchar>
#include <new>
#if defined(_WIN32)
#include <time.h>
#else
#include <KSCrtTime.h>
#endif

#include "BackupKinds.h"
#include "BackupTrace.h"
#include "CompressionWorkerCount.h"
#include "CVolumeItem.h"
#include "FileDiskPlace.h"
#include "KSFolderFlush.h"
#include "KSResult.h"
#include "KSSetHoldFile.h"
#include "TextForms.h"
#include "UnfinishedRun.h"

using namespace backup_kinds;

namespace {
// The step's text while a volume whose file system its reader refused is copied
// sector by sector, so that the user learns why the set holds every sector of it;
// empty for every other volume.
std::wstring SectorCopyNotice(size_t index, unsigned long refusal)
{
    if (refusal == 0)
        return std::wstring();
    char text[160];
    std::snprintf(text, sizeof text,
                  "Volume %u: its file system could not be read (0x%08lX); every sector of it is copied.",
                  static_cast<unsigned>(index + 1), refusal);
    return WideText(text);
}

// A set refused as in use because a lock file beside the file at path holds it (the
// set's file system keeps no byte-range locks) names that file and its writer in the
// log: one of another machine holds the set until it is removed there, or by hand.
void LogLockFileHolder(const std::wstring& path, unsigned long refusal)
{
    std::string text;
    KSSetHoldWriter writer;
    if (KSResultKind(refusal) != kSetInUse || KSReadSetHoldFile(path.c_str(), &text) != KSSetHoldFileState::kHeld ||
        !KSParseSetHoldText(text, writer))
        return;
    DebugPrint("The image set is held by the lock file \"%s\" of a backup on the machine \"%s\" (process %lu). "
               "If no backup of this set runs there, delete that file and try again.",
               NarrowText(KSSetHoldFileOf(path.c_str())).c_str(), writer.machine.c_str(), writer.process);
}
}

unsigned long IBackup::CreateReaders()
{
    uint64_t totalBytes = 0;
    estimatedBytes_.assign(items_.size(), 0);
    for (size_t i = 0; i < items_.size(); ++i) {
        CVolumeItem* reader = new (std::nothrow) CVolumeItem(services_);
        if (reader == nullptr)
            return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_NO_MEMORY));
        {
            std::lock_guard<std::mutex> hold(readersLock_);
            readers_.push_back(reader);
        }
        const std::wstring image = KSWideFromField(options_.ImagePath, KS_BACKUP_PATH_CHARS);
        const unsigned long rc =
            reader->InitVolume(items_[i], tempFolder_.c_str(), image.c_str(), WriteToImage, OnReaderProgress, this,
                               options_.SectorBySector, items_[i].CheckDiskError);
        if (KSFailed(rc))
            return KS_TRACE(rc);
        const bool all = options_.SectorBySector != 0 || items_[i].CheckDiskError != 0;
        estimatedBytes_[i] = reader->EstimatedSectors(all) * 512;
        totalBytes += estimatedBytes_[i];
    }
    progress_.SetTotalBytes(totalBytes);
    return 0;
}

unsigned long IBackup::HoldSources()
{
    std::vector<DiskRange> reads;
    {
        std::lock_guard<std::mutex> hold(readersLock_);
        for (const CVolumeItem* reader : readers_) {
            const auto disk = static_cast<unsigned>(reader->DiskNumber());
            reads.push_back(BootTrackOf(disk)); // the previous-sectors step reads it
            reads.push_back(DiskRange{disk, reader->PartitionStart(), reader->PartitionSectors()});
        }
    }
    // The partition the set is written into: another run that would write over it
    // (a restore or clone onto it) is refused while the set grows there.
    DiskRange destination;
    const std::wstring image = KSWideFromField(options_.ImagePath, KS_BACKUP_PATH_CHARS);
    const std::wstring folder = options_.StorageType == KS_STORAGE_DISC ? tempFolder_ : FolderOfFile(image);
    if (!folder.empty() && FileDiskRange(folder, destination))
        reads.push_back(destination);
    if (holds_.Hold({}, reads) != DiskHoldResult::kInUse)
        return 0; // a disk that does not open fails in its reader
    DebugPrint("A disk of the backup is in use by another run.");
    return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kDiskInUse));
}

unsigned long IBackup::BeginBackupMode() const
{
    // The writer knows uses 0 to 2: a reopened set appends like any other (use 2).
    const unsigned long use = (setFlags_ & KS_SET_REOPENED) ? 2 : (setFlags_ & KS_SET_APPEND);
    // The writer's worker threads ride in the mode's bits 16-23.
    const unsigned long workers = backup_workers::FromEnvironment() << KS_BEGIN_WORKERS_SHIFT;
    return (setFlags_ & ~0x0Ful) | use | (workers & KS_BEGIN_WORKERS_MASK);
}

unsigned long IBackup::OpenImage()
{
    unsigned long rc;
    if (KSFailed(rc = PrepareImagePath(workPath_)))
        return KS_TRACE(rc);
    if (KSFailed(rc = PrepareDisc()))
        return KS_TRACE(rc);
    wchar_t found[KS_BACKUP_PATH_CHARS] = {};
    if (KSSucceeded(image_->SearchLastCofran(workPath_.c_str(), found, KS_BACKUP_PATH_CHARS, 0)) && found[0] != 0)
        imagePath_ = found;
    else
        imagePath_ = workPath_;
    const std::wstring password = KSWideFromField(options_.Password, KS_BACKUP_PASSWORD_CHARS);
    if (!password.empty())
        setFlags_ |= KS_SET_PASSWORD;
    const unsigned long bytes = static_cast<unsigned long>(password.size() * sizeof(wchar_t));
    rc = image_->OpenCofran(imagePath_.c_str(), (setFlags_ & KS_SET_STORAGE_MASK) | KS_OPEN_BACKUP,
                            password.c_str(), bytes);
    if (KSFailed(rc)) {
        LogLockFileHolder(imagePath_, rc);
        return KS_TRACE(rc);
    }
    if (setMode_ == 1) {
        setFlags_ |= KS_SET_APPEND;
    } else if (setMode_ == 2) {
        setFlags_ |= KS_SET_REOPENED;
        _KS_IMG_FILE_INFO info{};
        _KS_VERSION version{};
        unsigned long count = 0;
        image_->GetCofranInfo(&info);
        image_->GetBackupVer(&version, 0);
        image_->GetBackupImg(nullptr, &count);
        rc = image_->OpenCofran(imagePath_.c_str(), KS_OPEN_BACKUP, password.c_str(), bytes);
        if (KSFailed(rc))
            return KS_TRACE(rc);
        setFlags_ |= KS_SET_APPEND;
    }
    return 0;
}

unsigned long IBackup::BeginFirstFile()
{
    wchar_t name[KS_BACKUP_PATH_CHARS] = {};
    std::wcsncpy(name, imagePath_.c_str(), KS_BACKUP_PATH_CHARS - 1);
    unsigned long rc = image_->GetAvailableCofranName(name, KS_BACKUP_PATH_CHARS);
    if (KSFailed(rc))
        return KS_TRACE(rc);
    unsigned long split = 0;
    if (KSFailed(rc = GetSplitSize(split)))
        return KS_TRACE(rc);
    std::lock_guard<std::mutex> hold(writeLock_);
    imagePath_ = name;
    written_.clear();
    written_.push_back(imagePath_);
    const std::wstring comment = KSWideFromField(options_.Comment, KS_BACKUP_COMMENT_CHARS);
    rc = image_->BeginBackup(imagePath_.c_str(), BeginBackupMode(),
                             filters_.empty() ? nullptr : reinterpret_cast<_KS_FILTERS_HEAD*>(filters_.data()),
                             comment.c_str(), options_.CompressLevel, split);
    DebugPrint("BeginBackup image file \"%s\".", NarrowText(imagePath_).c_str());
    LogLockFileHolder(imagePath_, rc);
    return KS_TRACE(rc);
}

unsigned long IBackup::BackupItem(size_t index)
{
    if (cancel_.load() != 0)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_CANCELLED));
    DebugPrint("Current volume item %llu.", static_cast<unsigned long long>(index + 1));
    progress_.SetItem(static_cast<uint16_t>(index + 1));
    CVolumeItem* reader;
    {
        std::lock_guard<std::mutex> hold(readersLock_);
        reader = current_ = readers_[index];
    }
    unsigned long rc;
    if (KSFailed(rc = reader->PrepareVolume(0)))
        return KS_TRACE(rc);
    progress_.SetText(SectorCopyNotice(index, reader->ReaderRefusal()));
    {
        std::unique_lock<std::mutex> hold(writeLock_);
        rc = image_->WriteVolumeInfo(reader->GetVolumeInfo(), KS_VOLUME_SIZE);
        // Blocks of the volume before, still being compressed, may meet a full
        // target only here: the same answer as for any write.
        while (KSResultKind(rc) == KS_KIND_TARGET_FULL) {
            const std::wstring path = imagePath_;
            hold.unlock();
            const unsigned long answer = AskForDisc(KS_BACKUP_MSG_TARGET_FULL, path.c_str());
            hold.lock();
            if (answer != 0) {
                rc = answer;
                break;
            }
            rc = image_->WriteVolumeInfo(reader->GetVolumeInfo(), KS_VOLUME_SIZE);
        }
        sectorsPerCluster_ = reader->GetVolumeInfo()->SectorsPerCluster;
        dataAreaStart_ = reader->DataAreaStart();
    }
    if (KSFailed(rc))
        return KS_TRACE(rc);
    if (KSFailed(rc = reader->BackupPreviousSectors()))
        return KS_TRACE(rc);
    if (cancel_.load() != 0)
        return KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, KS_KIND_CANCELLED));
    if (KSFailed(rc = reader->BackupFileSystemData(
                     filters_.empty() ? nullptr : reinterpret_cast<_KS_FILTERS_HEAD*>(filters_.data()))))
        return KS_TRACE(rc);
    // The bytes done count what the bitmap step copies, which is known only now: a
    // volume no file-system reader takes is copied whole, files the file-system step
    // leaves out (filters, the page file) are not. The total counts the same.
    const uint64_t exact = reader->BytesToCopy();
    progress_.ReplaceTotalPart(estimatedBytes_[index], exact);
    estimatedBytes_[index] = exact;
    if (KSFailed(rc = reader->BackupByBitmap()))
        return KS_TRACE(rc);
    reader->CloseSnapshot();
    return 0;
}

unsigned long IBackup::EndImage(unsigned long runResult)
{
    unsigned long rc = runResult;
    // A failed or cancelled run never ends its file with a tail: a tail would close a
    // version that holds only part of the volumes, and a file whose delete fails (or
    // is lost to a power cut) would then pass for a finished backup. Closing the
    // container below leaves the file unfinished.
    if (KSSucceeded(runResult)) {
        for (;;) {
            unsigned long end;
            {
                std::lock_guard<std::mutex> hold(writeLock_);
                end = image_->EndBackup(0);
            }
            if (KSResultKind(end) != KS_KIND_TARGET_FULL) {
                rc = KS_TRACE(end);
                break;
            }
            const unsigned long answer = AskForDisc(KS_BACKUP_MSG_TARGET_FULL, nullptr);
            if (answer != 0) {
                rc = KS_TRACE(answer);
                break;
            }
        }
    }
    if (KSSucceeded(rc) && options_.StorageType == KS_STORAGE_DISC) {
        const size_t cut = imagePath_.find_last_of(L"\\/");
        const std::wstring folder = cut == std::wstring::npos ? imagePath_ : imagePath_.substr(0, cut);
        rc = BurnFolder(folder);
        if (KSSucceeded(rc))
            RemoveDirectoryW(folder.c_str());
    }
    const unsigned long closed = image_->CloseCofran();
    if (KSSucceeded(rc) && KSFailed(closed))
        rc = KS_TRACE(closed);
    // A run that did not succeed leaves no file that could pass for a complete set,
    // unless a burn failed: then the staged files are the backup and stay.
    if (KSFailed(rc) && keepStaged_) {
        DebugPrint("Burn failed; the staged image files are kept.");
    } else if (KSFailed(rc)) {
        rc = DeleteWrittenFiles(rc);
    }
    return rc;
}

unsigned long IBackup::DeleteWrittenFiles(unsigned long runResult)
{
    unsigned long rc = runResult;
    std::lock_guard<std::mutex> hold(writeLock_);
    for (const std::wstring& file : written_) {
        DebugPrint("Delete image file \"%s\".", NarrowText(file).c_str());
        if (DeleteFileW(file.c_str()))
            continue;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            continue;
        // The unfinished file stays where the user may take it for a backup: the
        // run's result says so, in place of why the run stopped (logged here).
        DebugPrint("The image file \"%s\" of the run that stopped with 0x%08lX could not be deleted (error %lu).",
                   NarrowText(file).c_str(), runResult, static_cast<unsigned long>(error));
        rc = KS_TRACE(KS_RESULT(KS_MODULE_BACKUP, kFileNotDeleted));
    }
    // The deletions outlive a power cut only once the folder is on the disk.
    if (!written_.empty())
        KSFlushFolderOf(written_.front().c_str());
    written_.clear();
    return rc;
}

void IBackup::SayDamagedSet()
{
    // A set refused as damaged because a newer file than its last version was
    // finished and damaged since: the user learns which file, and what to do.
    const std::vector<UnfinishedRunFile> newer = FindUnfinishedRun(image_, workPath_.c_str());
    const std::string text = DamagedSetRefusalText(newer);
    if (text.empty())
        return;
    DebugPrint("%s", text.c_str());
    std::wstring files;
    for (const UnfinishedRunFile& file : newer)
        if (file.damaged)
            files += (files.empty() ? L"" : L"; ") + file.path;
    progress_.SetText(files);
}

unsigned long IBackup::BackupThread()
{
    progress_.SetState(KS_BACKUP_STATE_PREPARING);
    unsigned long rc = CreateReaders();
    // Before the set is opened: a refused run leaves no file behind.
    if (KSSucceeded(rc))
        rc = HoldSources();
    void* object = nullptr;
    if (KSSucceeded(rc) && KSFailed(rc = KSCreateObjectImg(1, 1, &object)))
        KS_TRACE(rc);
    image_ = static_cast<IKSCofran*>(object);
    bool begun = false;
    if (KSSucceeded(rc) && KSSucceeded(rc = OpenImage()) && KSSucceeded(rc = BeginFirstFile())) {
        begun = true;
        for (size_t i = 0; i < items_.size() && KSSucceeded(rc); ++i)
            rc = BackupItem(i);
    } else if (image_ != nullptr && KSResultModule(rc) == KS_MODULE_CONTAINER && KSResultKind(rc) == kImageDamaged) {
        SayDamagedSet();
    }
    {
        std::lock_guard<std::mutex> hold(readersLock_);
        current_ = nullptr;
    }
    if (begun)
        rc = EndImage(rc);
    else if (image_ != nullptr)
        image_->CloseCofran();
    {
        std::lock_guard<std::mutex> hold(writeLock_);
        if (image_ != nullptr)
            image_->Release();
        image_ = nullptr;
    }
    DestroyReaders();
    holds_.Release();
    FinishDisc();
    result_ = rc;
    progress_.Finish(rc);
    return rc;
}
