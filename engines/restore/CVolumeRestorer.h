// One queued operation's work, built on the worker's stack: restores an image volume
// onto a partition by walking the chosen version and the older ones it needs, newest
// first, writing each cluster once from the newest version that holds it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CRawDisk.h"
#include "CRestore.h"
#include "CTargetWriter.h"
#include "IKSCofran.h"

// A disk signature of the moment, for a disk that is to get a new one.
uint32_t NewDiskSignature();

class CVolumeRestorer {
public:
    // mayAsk false: a file of the set that is not where the set lies is never asked
    // for; the reading that needs it fails instead (the check made when an item is
    // queued runs on the caller's thread, where no request can be answered).
    CVolumeRestorer(CRestore& engine, uint32_t index, bool mayAsk = true);
    ~CVolumeRestorer();
    unsigned long Run(const _KS_RESTORE_OPERATION& operation);

    // What the check made when an item is queued reads of the set, each as the run
    // reads it. OpenSet first.
    unsigned long OpenSet();
    // Kind 0x25A when the stretch of the target's disk holds a file of the set (a
    // stretch of 0 sectors or from sector 0: the whole disk).
    unsigned long RefuseImageDisk(const _KS_RESTORE_TARGET& target, uint64_t start, uint64_t sectors);
    // The chosen version is stored as changes to older ones: the copiers, which read
    // one version, cannot restore it onto another size. Asked of the set's list of
    // versions once it is open, of the chosen version record before.
    bool VersionBuiltOnOlderOnes() const;
    // The volume whose stored first track a whole-disk item writes: the last one backed
    // up from the image disk the target names. OpenSet first.
    unsigned long ImageDiskVolume(const _KS_RESTORE_TARGET& target, _KS_VOLUME& volume);
    // That volume's stored first track (its pre-volume sectors), read whole.
    unsigned long ReadImageBootTrack(_KS_VOLUME& volume, std::vector<unsigned char>& track);

private:
    CVolumeRestorer(const CVolumeRestorer&) = delete;
    CVolumeRestorer& operator=(const CVolumeRestorer&) = delete;

    unsigned long RestoreOntoPartition(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, uint32_t option);
    unsigned long RestoreWholeDisk(const _KS_RESTORE_TARGET& target);
    unsigned long RunClone(const _KS_RESTORE_TARGET& source, const _KS_RESTORE_TARGET& target, uint32_t option);
    unsigned long LocateVolumeFile(_KS_VOLUME& source, uint32_t& fileNumber);
    unsigned long ListSetFiles(std::vector<_KS_IMG>& files);
    // 0 when the file holds the volume, kind 0x108 when it does not, else why it
    // cannot say (the file or its records of the volume damaged).
    unsigned long FileHoldsVolume(const wchar_t* path, _KS_VOLUME& source);
    unsigned long EnsureFile(uint32_t fileNumber, std::wstring& path);
    unsigned long EnsureVolumeStart(const std::wstring& lastPath, _KS_VOLUME& source, uint32_t lastFile);
    unsigned long ReadVolumeStart(const std::wstring& path, _KS_VOLUME& source);
    unsigned long WalkVersions(_KS_VOLUME& source, CTargetWriter& writer, uint32_t lastFile);
    unsigned long RestoreFile(const std::wstring& path, _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long CopyBlocks(const std::wstring& path, const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long CopySystemAreaThroughSet(const std::wstring& path, const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long CopySystemArea(const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long WriteRuns(const _KS_BLOCK& block, const unsigned char* data, const _KS_VOLUME& source,
                            CTargetWriter& writer);
    // writeFirst false: the first sector stays blank (a volume the resize is still to
    // grow, which writes it once the volume is whole).
    unsigned long FinishVolume(const _KS_VOLUME& source, CTargetWriter& writer, bool writeFirst);
    unsigned long PatchFatBootArea(const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long WriteFsInfo(const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long CopyFats(const _KS_VOLUME& source, CTargetWriter& writer);
    unsigned long CopyByFileSystem(_KS_VOLUME& source, const _KS_RESTORE_TARGET& target);
    unsigned long CloneByFileSystem(const _KS_RESTORE_TARGET& source, const _KS_RESTORE_TARGET& target);
    // share: of the current percent, which the copier's own percent fills.
    unsigned long RunCopier(const KSVolumeSource& volume, unsigned fileSystem, const _KS_RESTORE_TARGET& target,
                            uint32_t share);
    unsigned long GrowNtfs(const _KS_VOLUME& source, const _KS_RESTORE_TARGET& target, CRawDisk& disk);
    unsigned long ReadSetBitmap(const _KS_VOLUME& source, uint32_t lastFile, std::vector<uint8_t>& bitmap);

    CRestore& engine_;
    uint32_t index_;
    bool mayAsk_;
    IKSCofran* image_ = nullptr;
    std::wstring imagePath_;
    _KS_VERSION version_;
    uint8_t setId_[16] = {};
    std::vector<_KS_IMGNAME_NO> names_;
    std::vector<_KS_VERSION> versions_;
    std::vector<uint8_t> pending_;
    std::vector<unsigned char> readBuffer_;
    std::vector<unsigned char> runBuffer_;
    uint64_t dataStart_ = 0;
    uint64_t progressTotal_ = 0;
    bool systemAreaDone_ = false;
    // A FAT volume grown onto a larger partition: its new FAT size and boot patch.
    uint32_t newFatSize_ = 0;
    bool patchBoot_ = false;
    uint64_t targetSectors_ = 0;
    // An NTFS volume restored onto a larger partition, grown once it is written.
    bool growNtfs_ = false;
};
