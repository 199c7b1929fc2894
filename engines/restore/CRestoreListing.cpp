// The engine's listing operations: the set's versions, a version's volumes and
// comment, and the password test. Each opens the set, reads and closes it again.
#include "CRestore.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "CLogWriter.h"
#include "KSResult.h"
#include "RestoreKinds.h"
#include "UnfinishedRun.h"

using namespace restore_kinds;

namespace {

// Closes the container when the operation leaves, whichever way.
struct CloseOnExit {
    // Must point at a container that is already open: the destructor calls CloseCofran through it
    // without a check.
    IKSCofran* image;
    ~CloseOnExit() { image->CloseCofran(); }
};

// The version's files run from FirstFile for FileCount files, so with FirstFile 3 and FileCount 2
// only file number 4 of that version index matches (4 + 1 == 3 + 2).
bool EndsVersion(const _KS_IMG& file, const _KS_VERSION& version)
{
    return file.VersionIndex == version.Index && file.FileNumber + 1 == version.FirstFile + version.FileCount;
}

// The path of the listed file that ends the version into out; false when none does.
bool TakeVersionEnd(const std::vector<_KS_IMG>& files, const _KS_VERSION& version,
                    wchar_t out[KS_RESTORE_PATH_CHARS])
{
    // The first matching file wins; when none matches, out is left exactly as the caller passed
    // it.
    for (const _KS_IMG& file : files) {
        if (EndsVersion(file, version)) {
            std::wcsncpy(out, file.Path, KS_RESTORE_PATH_CHARS - 1);
            // wcsncpy writes no terminator when the path fills the copied length, so the last slot
            // is zeroed here.
            out[KS_RESTORE_PATH_CHARS - 1] = L'\0';
            return true;
        }
    }
    return false;
}
}

// Works in three steps: it finds the set's last file, lists the files that file names, and then,
// if needed, lists the files of the folder; each step that finds nothing leaves out holding the
// last file.
unsigned long CRestore::FindVersionFile(const wchar_t* path, const _KS_VERSION* version,
                                        wchar_t out[KS_RESTORE_PATH_CHARS])
{
    if (image_ == nullptr || path == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    // From here on, out holds the last file of the set; it stays the answer unless a later step
    // finds the file that ends the version.
    unsigned long result = image_->SearchLastCofran(path, out, KS_RESTORE_PATH_CHARS, 0);
    if (result != 0)
        return result;
    result = image_->OpenCofran(out, 0, Password(), PasswordBytes());
    if (result != 0)
        return result;
    // The closer is made only after a successful open, so every return below closes the container
    // and none closes an unopened one.
    CloseOnExit closer{image_};
    unsigned long count = 0;
    result = image_->GetBackupImg(nullptr, &count);
    // With no version or an empty listing, out keeps the last file and the listing call's own
    // result is returned.
    if (result != 0 || version == nullptr || count == 0)
        return result;
    std::vector<_KS_IMG> files(count);
    result = image_->GetBackupImg(files.data(), &count);
    if (result != 0)
        return result;
    files.resize(count);
    if (TakeVersionEnd(files, *version, out))
        return 0;
    // The last file lists the files its own version needs: an older version that
    // does not build on the newer ones is not among them. The set's files are then
    // looked for in its folder by the set's id, which the last file's head gives.
    const GUID fromHead{};
    count = 0;
    // A failed or empty folder search is not an error: the result stays 0 and out keeps the last
    // file.
    if (image_->GetBackupImg(fromHead, out, nullptr, &count, KS_SEARCH_FOLDER) != 0 || count == 0)
        return 0;
    files.resize(count);
    if (image_->GetBackupImg(fromHead, out, files.data(), &count, KS_SEARCH_FOLDER) == 0) {
        files.resize(count);
        TakeVersionEnd(files, *version, out);
    }
    return 0;
}

unsigned long CRestore::SetImgInfo(_KS_VERSION* version, wchar_t* path)
{
    // The version is stored even when path is null, so a call can change only the version.
    if (version != nullptr)
        std::memcpy(&version_, version, sizeof version_);
    if (path == nullptr)
        return 0;
    // This check bounds path for the wcscpy into imagePath_ below, which has KS_RESTORE_PATH_CHARS
    // slots.
    if (std::wcslen(path) >= KS_RESTORE_PATH_CHARS)
        return KS_RESULT(KS_MODULE_RESTORE, kTooLong);
    wchar_t found[KS_RESTORE_PATH_CHARS] = {};
    const unsigned long result = FindVersionFile(path, &version_, found);
    // On failure the given path is kept as the image path, yet the error is still returned.
    std::wcscpy(imagePath_, result == 0 ? found : path);
    return result;
}

unsigned long CRestore::IsPwdProtect(wchar_t* path)
{
    if (path == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    // Without a container object, every set is reported as unprotected.
    if (image_ == nullptr)
        return 0;
    const unsigned long result = image_->OpenCofran(path, 0, nullptr, 0);
    if (result == 0) {
        image_->CloseCofran();
        return 0;
    }
    // A path that fails to open without a password is remembered; SetPassword later tests the
    // password against it.
    std::wcsncpy(protectedPath_, path, KS_RESTORE_PATH_CHARS - 1);
    protectedPath_[KS_RESTORE_PATH_CHARS - 1] = L'\0';
    // Only a wrong-password failure gives 1; other open failures give 0.
    return KSResultKind(result) == KS_KIND_WRONG_PASSWORD ? 1 : 0;
}

unsigned long CRestore::GetImageVersions(_KS_VERSION* buffer, unsigned long size, unsigned long* count,
                                         wchar_t* path)
{
    if (image_ == nullptr || path == nullptr || count == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    if (std::wcslen(path) >= KS_RESTORE_PATH_CHARS)
        return KS_RESULT(KS_MODULE_RESTORE, kTooLong);
    wchar_t last[KS_RESTORE_PATH_CHARS] = {};
    unsigned long result = image_->SearchLastCofran(path, last, KS_RESTORE_PATH_CHARS, 0);
    if (result != 0)
        return result;
    result = image_->OpenCofran(last, 0, Password(), PasswordBytes());
    if (result != 0)
        return result;
    {
        // Inside this block the closer closes the set before the unfinished-run log, which works
        // through an object of its own.
        CloseOnExit closer{image_};
        _KS_IMG_FILE_INFO info{};
        info.Size = sizeof info;
        result = image_->GetCofranInfo(&info);
        if (result != 0)
            return result;
        *count = info.VersionCount;
        if (buffer == nullptr)
            return 0;
        if (size < info.VersionCount)
            return KS_RESULT(KS_MODULE_RESTORE, kTooLong);
        result = image_->GetBackupVer(buffer, info.VersionCount);
    }
    // The versions listed are the finished ones: the log says which newer files hold
    // none, so that the newest listed is not taken for the newest backup made.
    if (result == 0)
        SayUnfinishedRun(last);
    return result;
}

void CRestore::SayUnfinishedRun(const wchar_t* path) const
{
    void* object = nullptr;
    // Any failure to create the separate object means that nothing is logged.
    if (services_.createImage == nullptr || services_.createImage(0x10000, 1, &object) != 0 || object == nullptr)
        return;
    IKSCofran* image = static_cast<IKSCofran*>(object);
    const std::string text = UnfinishedRunText(FindUnfinishedRun(image, path), "");
    image->Release();
    if (!text.empty())
        CLogWriter::Log("%s", text.c_str());
}

unsigned long CRestore::GetImgVolumes(_KS_VOLUME* buffer, unsigned long size, unsigned long* count,
                                      _KS_VERSION* version)
{
    // Needs an image path stored by SetImgInfo before it runs.
    if (image_ == nullptr || imagePath_[0] == L'\0' || version == nullptr || count == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    wchar_t file[KS_RESTORE_PATH_CHARS] = {};
    // The volume count is read from the file that ends the requested version, not from imagePath_
    // itself.
    unsigned long result = FindVersionFile(imagePath_, version, file);
    if (result != 0)
        return result;
    result = image_->OpenCofran(file, 0, Password(), PasswordBytes());
    if (result != 0)
        return result;
    CloseOnExit closer{image_};
    _KS_IMG_FILE_INFO info{};
    info.Size = sizeof info;
    result = image_->GetCofranInfo(&info);
    if (result != 0)
        return result;
    *count = info.VolumeCount;
    if (buffer == nullptr)
        return 0;
    if (size < info.VolumeCount)
        return KS_RESULT(KS_MODULE_RESTORE, kTooLong);
    return image_->GetVolumes(buffer, info.VolumeCount);
}

unsigned long CRestore::GetVerComment(wchar_t* buffer, unsigned long size, unsigned long* count,
                                      _KS_VERSION* version)
{
    // Unlike the other listings, a null buffer is refused, so there is no size query here.
    if (version == nullptr || buffer == nullptr || count == nullptr || image_ == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, KS_KIND_BAD_ARGUMENT);
    if (imagePath_[0] == L'\0')
        return KS_RESULT(KS_MODULE_RESTORE, kNoImage);
    unsigned long result = image_->OpenCofran(imagePath_, 0, Password(), PasswordBytes());
    if (result != 0)
        return result;
    unsigned long files = 0;
    std::vector<_KS_IMG> list;
    result = image_->GetBackupImg(nullptr, &files);
    if (result == 0 && files != 0) {
        list.resize(files);
        result = image_->GetBackupImg(list.data(), &files);
    }
    // The set is closed before the result is checked, so a failed listing leaves nothing open.
    image_->CloseCofran();
    if (result != 0)
        return result;
    const _KS_IMG* ending = nullptr;
    // The first file that ends the version is used; ending points into list, which lives until
    // return.
    for (unsigned long i = 0; i < files && ending == nullptr; ++i)
        if (EndsVersion(list[i], *version))
            ending = &list[i];
    if (ending == nullptr)
        return KS_RESULT(KS_MODULE_RESTORE, kNotFound);
    result = image_->OpenCofran(ending->Path, 0, Password(), PasswordBytes());
    if (result != 0)
        return result;
    CloseOnExit closer{image_};
    result = image_->GetComment(buffer, size);
    if (result == 0)
        *count = static_cast<unsigned long>(std::wcslen(buffer));
    return result;
}
