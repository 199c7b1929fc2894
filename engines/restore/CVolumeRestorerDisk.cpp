// The boot record of a whole-disk restore: the image disk's first track, stored with
// each of its volumes, written over the target disk's first track. The target keeps
// its own partition table; it gets the signature the run decided for it before its
// first fix-up (the image disk's own, or a new one in disk mode or where another disk
// carries the image disk's).
#include <windows.h>
#if defined(_WIN32)
#include <time.h>
#else
#include <KSCrtTime.h>
#endif

#include <cstdio>
#include <cstring>

#include "CLogWriter.h"
#include "CRawDisk.h"
#include "CVolumeRestorer.h"
#include "KSMasterBootRecord.h"
#include "KSResult.h"
#include "LittleEndian.h"
#include "RestoreKinds.h"

using namespace restore_kinds;

namespace {
constexpr unsigned long kTrackSectors = 63;
}

uint32_t NewDiskSignature()
{
    return static_cast<uint32_t>(_time64(nullptr));
}

unsigned long CVolumeRestorer::ImageDiskVolume(const _KS_RESTORE_TARGET& target, _KS_VOLUME& volume)
{
    unsigned long result = image_->OpenCofran(imagePath_.c_str(), 0, engine_.Password(), engine_.PasswordBytes());
    if (result != 0)
        return result;
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    std::vector<_KS_VOLUME> volumes;
    result = image_->GetCofranInfo(&info);
    if (result == 0 && info.VolumeCount != 0) {
        volumes.resize(info.VolumeCount);
        result = image_->GetVolumes(volumes.data(), info.VolumeCount);
    }
    image_->CloseCofran();
    if (result != 0)
        return result;
    // The last volume backed up from the image disk the target asks for.
    const _KS_VOLUME* chosen = nullptr;
    for (const _KS_VOLUME& v : volumes)
        if (v.DiskNumber == target.ImageDisk)
            chosen = &v;
    if (chosen == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, kNotFound);
    volume = *chosen;
    return 0;
}

unsigned long CVolumeRestorer::ReadImageBootTrack(_KS_VOLUME& volume, std::vector<unsigned char>& track)
{
    uint32_t fileNumber = 0;
    unsigned long result = LocateVolumeFile(volume, fileNumber);
    if (result != 0)
        return result;
    std::wstring path;
    if ((result = EnsureFile(fileNumber, path)) != 0)
        return result;
    if ((result = image_->OpenCofran(path.c_str(), KS_OPEN_RANDOM, engine_.Password(), engine_.PasswordBytes())) != 0)
        return result;
    const unsigned long count = volume.PreVolumeSectors;
    track.assign(size_t(count == 0 ? 1 : count) * 512, 0);
    unsigned long read = 0;
    result = image_->OpenVolume(&volume);
    if (result == 0) {
        result = image_->ReadSector(-static_cast<long long>(count), track.data(), count, &read, 0);
        image_->CloseVolume();
    }
    image_->CloseCofran();
    if (result != 0)
        return result;
    // A track read short would put a partial boot record on the disk.
    if (count == 0 || read != count)
        return KS_RESULT(KS_MODULE_RESTORE, kReadFailed);
    return 0;
}

unsigned long CVolumeRestorer::RestoreWholeDisk(const _KS_RESTORE_TARGET& target)
{
    _KS_VOLUME volume;
    unsigned long result = ImageDiskVolume(target, volume);
    if (result != 0)
        return result;
    if ((result = RefuseImageDisk(target, 0, 0)) != 0)
        return result;
    std::vector<unsigned char> track;
    if ((result = ReadImageBootTrack(volume, track)) != 0)
        return result;
    const unsigned long count = volume.PreVolumeSectors;

    CRawDisk disk;
    char name[64];
    std::snprintf(name, sizeof name, "\\\\.\\PhysicalDrive%u", static_cast<unsigned>(target.DiskNumber));
    if (!disk.Open(name))
        return KS_RESULT(KS_MODULE_RESTORE, kOpenFailed);
    unsigned char first[512];
    if (!disk.Read(first, 0, 1))
        return KS_RESULT(KS_MODULE_RESTORE, kReadFailed);
    std::memcpy(track.data() + KS_MBR_TABLE_OFFSET, first + KS_MBR_TABLE_OFFSET, KS_MBR_TABLE_BYTES);
    // The signature the run's fix-ups gave the restored systems: the stored one, or a
    // new one in disk mode or where another disk carries the stored one.
    uint32_t signature = 0;
    if (engine_.RunSignature(target.DiskNumber, signature))
        StoreLE32(track.data() + KS_MBR_SIGNATURE_OFFSET, signature);
    else if (engine_.DiskMode())
        StoreLE32(track.data() + KS_MBR_SIGNATURE_OFFSET, NewDiskSignature());
    if (engine_.Progress().cancel.load() != 0)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_CANCELLED);
    const unsigned long sectors = count < kTrackSectors ? count : kTrackSectors;
    if (!disk.Write(track.data(), 0, sectors))
        return KS_RESULT(KS_MODULE_RESTORE, kWriteFailed);
    CLogWriter::Log("Restored the boot track of disk %u.", static_cast<unsigned>(target.DiskNumber));
    return 0;
}
