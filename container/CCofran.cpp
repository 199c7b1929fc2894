// Life cycle and opening of the image container object, and the operations it
// hands to its parts.
#include "CCofran.h"

#include <atomic>

#include "CofranResult.h"

namespace {
// Counts the objects that exist now: the constructor adds one and the destructor removes one.
// Being atomic keeps the count exact when objects are made and destroyed on different threads.
std::atomic<long> g_liveObjects{0};
} // namespace

CCofran::CCofran()
{
    g_liveObjects.fetch_add(1);
}

CCofran::~CCofran()
{
    // The writer is deleted before the count drops, so LiveObjects still counts this object while
    // its writer is torn down.
    DeleteWriter();
    g_liveObjects.fetch_sub(1);
}

long CCofran::LiveObjects()
{
    // Objects constructed and not yet destroyed, e.g. two created and one released gives 1.
    return g_liveObjects.load();
}

unsigned long CCofran::Release()
{
    // The set is closed before the object deletes itself. The pointer must not be used afterwards,
    // and the object must have come from new.
    CloseCofran();
    delete this;
    return 0;
}

unsigned long CCofran::SetTempPath(const wchar_t* folder)
{
    if (folder == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    CofranText f;
    // A missing trailing '/' is added, so "C:/tmp" becomes "C:/tmp/" and an empty folder becomes
    // "/". A folder already ending in '/' is kept as is, and a failed copy or append is reported
    // as lack of memory.
    if (!f.assign(folder) || ((f.empty() || f[f.size() - 1] != L'/') && !f.append(L'/')))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    // The folder, its separator and an index temp file's name must fit a path.
    if (f.size() > KS_PATH_CHARS - 1)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    // The folder is moved in only after every check has passed, so any failure leaves the folder
    // set earlier in place.
    session_.tempFolder = static_cast<CofranText&&>(f);
    return 0;
}

unsigned long CCofran::SetCallBack(KS_IMG_CALLBACK callback, void* context)
{
    if (callback == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    // The context is stored as given and may be null; only a null callback is refused.
    session_.callback = callback;
    session_.callbackContext = context;
    return 0;
}

unsigned long CCofran::OpenCofran(const wchar_t* path, unsigned long mode, const wchar_t* password,
                                  unsigned long passwordBytes)
{
    if (path == nullptr)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    // Closing first also forgets the earlier password and open mode, whatever state the object was
    // in.
    CloseCofran();
    // Every open starts a new set: nothing of a set opened before may leak into it.
    session_.folder.clear();
    session_.baseName.clear();
    session_.recordedBaseName.clear();

    const unsigned long rc = session_.SetPassword(password, passwordBytes);
    if (KSFailed(rc))
        return rc;
    // Only the bits under KS_OPEN_USE_MASK pick the kind of open, and values above
    // KS_OPEN_SEQUENTIAL_ALT are refused. The whole mode, bits outside the mask included, is
    // stored.
    const unsigned long use = mode & KS_OPEN_USE_MASK;
    if (use > KS_OPEN_SEQUENTIAL_ALT)
        return COFRAN_FAIL(KS_KIND_WRONG_OBJECT);
    // The mode is stored before the open call, so it is already in session_ while the open runs.
    session_.openMode = mode;
    // KS_OPEN_BACKUP is handled by OpenForBackup, and every other accepted use goes to file_.Open.
    const unsigned long opened = use == KS_OPEN_BACKUP ? OpenForBackup(path) : file_.Open(path);
    if (KSFailed(opened))
        session_.openMode = 0;
    return opened;
}

unsigned long CCofran::CloseCofran()
{
    // The reader goes first, then the writer, then the file. CloseCofran always returns 0, so
    // OpenCofran and Release call it whether or not anything is open.
    reader_.CloseVolume();
    CloseWriter();
    file_.Forget();
    session_.openMode = 0;
    session_.ForgetPassword();
    return 0;
}

// ---- the set's files

unsigned long CCofran::SearchLastCofran(const wchar_t* path, wchar_t* out, unsigned long outChars,
                                        unsigned long byNameNumber)
{
    // The set-file queries below pass their arguments unchanged to setFiles_ and return its result
    // code as is.
    return setFiles_.SearchLastCofran(path, out, outChars, byNameNumber);
}

unsigned long CCofran::GetBackupImg(_KS_IMG* list, unsigned long* count)
{
    return setFiles_.GetBackupImg(list, count);
}

unsigned long CCofran::GetBackupImg(GUID setId, const wchar_t* path, _KS_IMG* list, unsigned long* count,
                                    unsigned long searchMode)
{
    return setFiles_.GetBackupImg(setId, path, list, count, searchMode);
}

unsigned long CCofran::GetLabelNoFromOffset(const _KS_VERSION* versions, unsigned long versionCount,
                                            const _KS_CDINFO* labels, unsigned long labelCount,
                                            const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                            unsigned long long offset, unsigned long* labelIndex,
                                            unsigned long* fileNumber)
{
    return setFiles_.GetLabelNoFromOffset(versions, versionCount, labels, labelCount, names, nameCount, offset,
                                          labelIndex, fileNumber);
}

unsigned long CCofran::GetCofranNameFromOffset(const _KS_VERSION* versions, unsigned long versionCount,
                                               const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                               unsigned long long offset, wchar_t* out, unsigned long outChars,
                                               unsigned long* fileNumber)
{
    return setFiles_.GetCofranNameFromOffset(versions, versionCount, names, nameCount, offset, out, outChars,
                                             fileNumber);
}

unsigned long CCofran::GetCofranNameFromCofranNo(const _KS_VERSION* versions, unsigned long versionCount,
                                                 const _KS_IMGNAME_NO* names, unsigned long nameCount,
                                                 unsigned long long fileNumber, wchar_t* out, unsigned long outChars)
{
    return setFiles_.GetCofranNameFromCofranNo(versions, versionCount, names, nameCount, fileNumber, out, outChars);
}

unsigned long CCofran::CheckCofranVer(const _KS_VERSION* version)
{
    return setFiles_.CheckCofranVer(version);
}

// ---- the volume reader

unsigned long CCofran::GetVolumeBitmap(const _KS_VOLUME* volume, void* bitmap, unsigned long bytes)
{
    // The volume operations below pass straight to reader_, which CloseCofran also closes.
    return reader_.GetVolumeBitmap(volume, bitmap, bytes);
}

unsigned long CCofran::OpenVolume(_KS_VOLUME* volume)
{
    return reader_.OpenVolume(volume);
}

unsigned long CCofran::GetNextBlockInfo(_KS_BLOCK* block, unsigned long reserved)
{
    return reader_.GetNextBlockInfo(block, reserved);
}

unsigned long CCofran::ReadBlock(const _KS_BLOCK* block, void* buffer)
{
    return reader_.ReadBlock(block, buffer);
}

unsigned long CCofran::CheckVolume()
{
    return reader_.CheckVolume();
}

unsigned long CCofran::CheckNextBlock(_KS_BLOCK* block)
{
    return reader_.CheckNextBlock(block);
}

unsigned long CCofran::ReadData(unsigned long firstCluster, void* buffer, unsigned long clusters,
                                unsigned long* clustersRead)
{
    return reader_.ReadData(firstCluster, buffer, clusters, clustersRead);
}

unsigned long CCofran::ReadSector(long long firstSector, void* buffer, unsigned long count, unsigned long* sectorsRead,
                                  unsigned long reserved)
{
    return reader_.ReadSector(firstSector, buffer, count, sectorsRead, reserved);
}

unsigned long CCofran::CloseVolume()
{
    return reader_.CloseVolume();
}
