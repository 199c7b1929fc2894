/*
 * Reads one image file of a set at a time on behalf of a session. Open checks the file's ends and
 * the password, and fills the session's base name and folder while they are still empty; head,
 * tail and path are replaced only after every step succeeds. Stream offsets map to file positions
 * through the tail's Base and DataStart. ReadStored checks a blob's size and range, reads it into
 * a reused buffer, with retries the callback can ask for, and hands it to the codec. The directory
 * lists are loaded by DirectoryLists with settings built from the current head and the session's
 * cipher.
 */
#include "ImageFileReader.h"

#include <cstring>

#include "BlobReader.h"
#include "CofranResult.h"
#include "DirectoryLists.h"
#include "ImageEnds.h"
#include "ImageNaming.h"
#include "Utf16Text.h"

namespace {
// With a callback, one read is tried up to 11 times: attempts 0 to 9 each ask the callback after
// failing, and attempt 10 returns the failure.
constexpr unsigned long kReadRetries = 10;
// The largest run the reader holds (a FAT of 1 GiB), stored encrypted.
constexpr uint32_t kLargestStored = (1u << 30) + 16;
} // namespace

ImageFileReader::ImageFileReader(CofranSession& session) : session_(session)
{
    // With tail_ zeroed, Holds refuses every offset until a file is opened, because Base and the
    // end are both 0.
    std::memset(&head_, 0, sizeof head_);
    std::memset(&tail_, 0, sizeof tail_);
}

unsigned long ImageFileReader::Open(const wchar_t* path)
{
    // An overlong path is refused before anything is closed, so the currently open file stays
    // open.
    if (CofranText::Length(path) >= KS_PATH_CHARS)
        return COFRAN_FAIL(KS_KIND_TOO_SMALL);
    // path may be this file's own path, which closing forgets.
    CofranText opened;
    if (!opened.assign(path))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    file_.Close();
    _KS_IMG_HEAD head;
    _KS_IMG_TAIL tail;
    // OpenImageEnds closes file_ itself when the ends do not check out.
    unsigned long rc = OpenImageEnds(file_, opened.c_str(), &head, &tail);
    if (KSFailed(rc))
        return rc;
    // On a wrong password the file is closed, but head_, tail_ and path_ still describe the
    // previous file.
    rc = session_.CheckPassword(head);
    if (KSFailed(rc)) {
        file_.Close();
        return rc;
    }
    // The names are filled only while they are empty, so the first file opened fixes them for the
    // session.
    if ((session_.baseName.empty() && !TakeBaseNames(opened, head)) ||
        (session_.folder.empty() && !ImageNaming::FolderOf(opened, session_.folder))) {
        file_.Close();
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    }
    head_ = head;
    tail_ = tail;
    // Moved, not copied; opened is not used again.
    path_ = static_cast<CofranText&&>(opened);
    return 0;
}

bool ImageFileReader::TakeBaseNames(const CofranText& opened, const _KS_IMG_HEAD& head)
{
    // recordedBaseName is the head's UTF-16 name. OwnBase takes the base from the file's own name,
    // or leaves it empty when that name does not end in the file's number plus .rvd.
    if (!Utf16Text::FromUtf16(head.BaseName, KS_BASE_NAME_UNITS, session_.recordedBaseName) ||
        !ImageNaming::OwnBase(opened, head.NameNumber, session_.baseName))
        return false;
    // When the file's own name gave no base, the recorded one is used instead.
    return !session_.baseName.empty() || session_.baseName.assign(session_.recordedBaseName);
}

void ImageFileReader::Close()
{
    // Unlike Forget, this keeps path_, head_, tail_, the read buffer and the codec.
    file_.Close();
}

void ImageFileReader::Forget()
{
    file_.Close();
    path_.clear();
    ReleaseBuffers();
    codec_.Release();
}

bool ImageFileReader::Holds(uint64_t offset, uint64_t size) const
{
    // Example: Base 1000 and DataLength 500 give an end of 1500. Holds(1400, 100) is true and
    // Holds(1400, 101) is false. Comparing size with end - offset avoids overflow in offset +
    // size.
    const uint64_t end = tail_.Base + tail_.DataLength;
    return offset >= tail_.Base && offset < end && size <= end - offset;
}

unsigned long ImageFileReader::CheckStoredSize(uint32_t stored, uint32_t raw)
{
    // A zero stored size is reported as a bad argument rather than as bad data.
    if (stored == 0)
        return COFRAN_FAIL(KS_KIND_BAD_ARGUMENT);
    // Neither compression nor padding makes a blob more than 16 bytes larger.
    if (stored > kLargestStored || uint64_t(stored) > uint64_t(raw) + 16)
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    // Example: raw 100 accepts a stored size of up to 116 and refuses 117.
    return 0;
}

unsigned long ImageFileReader::ReadBytes(uint64_t pos, void* buffer, uint32_t size)
{
    for (unsigned long attempt = 0;; ++attempt) {
        uint32_t got = 0;
        const bool ok = file_.ReadAt(pos, buffer, size, &got);
        if (ok)
            return got == size ? 0 : COFRAN_FAIL(KS_KIND_BAD_DATA);
        const unsigned long failure = COFRAN_FAIL(KS_KIND_READ_FAILED);
        if (session_.callback == nullptr || attempt >= kReadRetries)
            return failure;
        _KS_IMG_MSG_READ msg;
        std::memset(&msg, 0, sizeof msg);
        msg.Result = static_cast<uint32_t>(failure);
        // The message carries the failure code, the system error and the path, cut to fit
        // KS_PATH_CHARS.
        msg.SystemError = static_cast<uint32_t>(CofranFile::LastError());
        ImageNaming::CopyOutCut(path_.c_str(), msg.Path, KS_PATH_CHARS);
        const unsigned long answer = session_.callback(session_.callbackContext, KS_IMG_MSG_READ_FAILED, &msg);
        // A nonzero answer from the callback ends the read with that value; zero retries the read.
        if (answer != 0)
            return answer;
    }
}

unsigned long ImageFileReader::ReadStored(uint64_t offset, uint32_t stored, KSBlobGroup group, unsigned char* out,
                                          uint32_t raw)
{
    unsigned long rc = CheckStoredSize(stored, raw);
    if (KSFailed(rc))
        return rc;
    // The whole stored size has to lie inside this file, not just its first byte.
    if (!Holds(offset, stored))
        return COFRAN_FAIL(KS_KIND_BAD_DATA);
    // The buffer only grows and is reused across reads until ReleaseBuffers frees it.
    if (stored_.size() < stored && !stored_.resize(stored))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    // Example: with Base 1000 and DataStart 64, stream offset 1200 is file position 264.
    if (KSFailed(rc = ReadBytes(FilePosition(offset), stored_.data(), stored)))
        return rc;
    // The settings are built from the current head_, so they follow whichever file was opened
    // last.
    return codec_.Decode(Settings(), group, stored_.data(), stored, out, raw);
}

BlobCodec::Settings ImageFileReader::Settings()
{
    return DirectoryLists::SettingsFor(head_, &session_.cipher);
}

unsigned long ImageFileReader::ReadDirectoryBlob(uint32_t pos, uint32_t raw, uint32_t stored, KSBlobGroup group,
                                                 CofranBuffer<unsigned char>& out)
{
    // pos is a file position, not a stream offset, and goes straight to ReadBlobAt without the
    // Holds check.
    return ReadBlobAt(file_, codec_, Settings(), group, pos, raw, stored, out);
}

unsigned long ImageFileReader::LoadVersions(CofranBuffer<_KS_VERSION>& out)
{
    return DirectoryLists::Versions(file_, codec_, Settings(), tail_, out);
}

unsigned long ImageFileReader::LoadLabels(CofranBuffer<_KS_CDINFO>& out)
{
    return DirectoryLists::Labels(file_, codec_, Settings(), tail_, out);
}

unsigned long ImageFileReader::LoadNames(CofranBuffer<_KS_IMGNAME_NO>& out)
{
    return DirectoryLists::Names(file_, codec_, Settings(), tail_, out);
}

unsigned long ImageFileReader::LoadVolumes(CofranBuffer<_KS_VOLUME>& out)
{
    return DirectoryLists::Volumes(file_, codec_, Settings(), tail_, out);
}

void ImageFileReader::ReleaseBuffers()
{
    stored_.release();
}
