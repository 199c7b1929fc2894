// Moving the open image file to the file of the set that holds a stream offset,
// asking the caller for discs and files.
#include <cstring>

#include "CofranSetFiles.h"
#include "CofranResult.h"
#include "ImageNaming.h"

namespace {
// Caps the rounds of SwitchOnDiscs; each round that finds no file holding the offset prompts the
// caller once more, so a user who keeps answering without the right disc ends with a broken-chain
// failure rather than an endless loop.
constexpr unsigned long kSwitchRounds = 64;
// The set's files looked for in one folder (a disc) at a time.
constexpr size_t kFilesPerFolder = 64;

// Zero-based drive from a leading letter and colon, either case: "C:\x" and "c:/x" give 2; a path
// without one gives -1.
int DriveIndex(const CofranText& path)
{
    if (path.size() >= 2 && path[1] == L':') {
        const wchar_t c = path[0];
        if (c >= L'A' && c <= L'Z')
            return c - L'A';
        if (c >= L'a' && c <= L'z')
            return c - L'a';
    }
    return -1;
}
} // namespace

// Loads the name, label and file lists once; later calls return 0 at once until Forget clears the
// flag.
unsigned long CofranSetFiles::LoadSwitchLists()
{
    if (listsLoaded_)
        return 0;
    unsigned long rc;
    if (KSFailed(rc = file_.LoadNames(names_)) || KSFailed(rc = file_.LoadLabels(labels_)))
        return rc;
    unsigned long count = 0;
    // The first call only counts. The buffer gets at least one element so the second call has a
    // real array even when none are listed, then shrinks to the count that call reports, which may
    // be zero.
    if (KSFailed(rc = GetBackupImg(nullptr, &count)))
        return rc;
    files_.clear();
    if (!files_.resize(count == 0 ? 1 : count))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (KSFailed(rc = GetBackupImg(files_.data(), &count)))
        return rc;
    if (!files_.resize(count))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    listsLoaded_ = true;
    return 0;
}

// Succeeds without doing anything while the open file holds the offset. Sequential opens never
// switch, and a backup open of a set not on discs cannot either; other non-disc opens look in the
// folder, and disc sets prompt the caller.
unsigned long CofranSetFiles::SwitchFor(uint64_t offset)
{
    if (file_.Holds(offset, 1))
        return 0;
    const unsigned long use = session_.Use();
    if (use == KS_OPEN_SEQUENTIAL || use == KS_OPEN_SEQUENTIAL_ALT)
        return COFRAN_FAIL(KS_KIND_OTHER_FILE);
    if (!session_.DiscSet()) {
        if (use == KS_OPEN_BACKUP)
            return COFRAN_FAIL(KS_KIND_OTHER_FILE);
        return OpenFileHolding(offset);
    }
    return SwitchOnDiscs(offset);
}

// The first round searches the files listed from the open file. Only if none covers the offset is
// the list rebuilt from the set's last file and searched once more.
unsigned long CofranSetFiles::OpenFileHolding(uint64_t offset)
{
    if (file_.Holds(offset, 1))
        return 0;
    if (session_.DiscSet())
        return COFRAN_FAIL(KS_KIND_OTHER_FILE);
    unsigned long rc = LoadSwitchLists();
    if (KSFailed(rc))
        return rc;
    // An earlier file lists only the files before it: the rest are known from the
    // set's last file.
    for (int round = 0; round < 2; ++round) {
        // Testing offset - Base against DataLength avoids overflowing Base + DataLength: with Base
        // 1000 and DataLength 500, offset 1499 matches and 1500 does not.
        for (const _KS_IMG& img : files_)
            if (offset >= img.Base && offset - img.Base < img.DataLength) {
                // Taken before Open replaces the head, so the new file can be checked against the
                // same set and for holding the offset.
                uint8_t setId[16];
                std::memcpy(setId, file_.Head().SetId, 16);
                const unsigned long opened = file_.Open(img.Path);
                if (KSFailed(opened))
                    return opened;
                if (std::memcmp(setId, file_.Head().SetId, 16) != 0 || !file_.Holds(offset, 1))
                    return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
                return 0;
            }
        if (round == 0 && KSFailed(rc = ListFilesFromLast()))
            return rc;
    }
    return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
}

// setBase is filled first so FindLastFile keeps the session's base name rather than deriving one
// from the open file's name.
unsigned long CofranSetFiles::ListFilesFromLast()
{
    // From the file open now, which may stand in for a file the set's own files lack,
    // but under the name the set was opened through.
    CofranText setBase, last;
    if (!setBase.assign(session_.baseName))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    unsigned long rc = FindLastFile(file_.Path().c_str(), true, setBase, last);
    if (KSFailed(rc))
        return rc;
    unsigned long count = 0;
    if (KSFailed(rc = ListSetFrom(last, session_.folder, setBase, nullptr, &count)))
        return rc;
    CofranBuffer<_KS_IMG> all;
    if (!all.resize(count == 0 ? 1 : count))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    if (KSFailed(rc = ListSetFrom(last, session_.folder, setBase, all.data(), &count)))
        return rc;
    if (!all.resize(count))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    // files_ is replaced only once the whole listing has succeeded; any earlier failure leaves it
    // as it was.
    files_.swap(all);
    return 0;
}

unsigned long CofranSetFiles::SwitchOnDiscs(uint64_t offset)
{
    // Both disc and file prompts go through the callback, so without one nothing can be asked.
    if (session_.callback == nullptr)
        return COFRAN_FAIL(KS_KIND_NOT_OPEN);
    unsigned long rc = LoadSwitchLists();
    if (KSFailed(rc))
        return rc;
    CofranText lastFolder;
    if (!lastFolder.assign(session_.folder))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    for (unsigned long round = 0; round < kSwitchRounds; ++round) {
        // An open that fails, or a file not holding the offset, is passed over, and the next
        // candidate or a prompt follows.
        for (const _KS_IMG& img : files_)
            if (offset >= img.Base && offset - img.Base < img.DataLength) {
                if (KSSucceeded(file_.Open(img.Path)) && file_.Holds(offset, 1))
                    return 0;
            }
        const _KS_IMGNAME_NO* name = nullptr;
        // Searching from the end, the last name entry whose Base is not above offset gives the
        // file number to ask for.
        for (size_t i = names_.size(); i > 0; --i)
            if (names_[i - 1].Base <= offset) {
                name = &names_[i - 1];
                break;
            }
        if (name == nullptr)
            return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
        GUID id;
        // Read before the file is closed for the disc prompt, since later set searches need the
        // id.
        std::memcpy(&id, file_.Head().SetId, sizeof id);
        if (!labels_.empty()) {
            const _KS_CDINFO* label = nullptr;
            // A label covers FileNumber when it lies in [FirstFile, FirstFile + FileCount); if
            // several do, the last one wins.
            for (const _KS_CDINFO& l : labels_)
                if (name->FileNumber >= l.FirstFile && name->FileNumber - l.FirstFile < l.FileCount)
                    label = &l;
            if (label == nullptr)
                return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
            _KS_IMG_MSG_DISC msg;
            std::memset(&msg, 0, sizeof msg);
            msg.Kind = 2;
            msg.Drive = DriveIndex(file_.Path());
            CofranText number;
            // The disc number shown is one-based: label Index 0 is asked for as disc 1.
            if (!number.AppendNumber(uint64_t(label->Index) + 1))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            ImageNaming::CopyOutCut(number.c_str(), msg.DiscNumber, 64);
            file_.Close();
            // A nonzero callback answer ends the switch and is returned as it stands.
            if ((rc = session_.callback(session_.callbackContext, KS_IMG_MSG_INSERT_DISC, &msg)) != 0)
                return rc;
            CofranText pattern;
            if (!pattern.assign(lastFolder.empty() ? L"./" : lastFolder.c_str()) || !pattern.append(L'*'))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            if (KSFailed(rc = AddFolderFiles(id, pattern.c_str())))
                return rc;
        } else {
            _KS_IMG_MSG_FILE msg;
            std::memset(&msg, 0, sizeof msg);
            msg.FileNumber = name->FileNumber;
            CofranText path;
            // The message names the path the file would have under the set's folder and base name,
            // and that same path is searched after the answer.
            if (!ImageNaming::FileName(session_.folder, session_.baseName, name->NameNumber, path))
                return COFRAN_FAIL(KS_KIND_NO_MEMORY);
            ImageNaming::CopyOutCut(path.c_str(), msg.Path, KS_PATH_CHARS);
            if ((rc = session_.callback(session_.callbackContext, KS_IMG_MSG_LOCATE_FILE, &msg)) != 0)
                return rc;
            if (KSFailed(rc = AddFolderFiles(id, path.c_str())))
                return rc;
        }
    }
    return COFRAN_FAIL(KS_KIND_CHAIN_BROKEN);
}

unsigned long CofranSetFiles::AddFolderFiles(const GUID& id, const wchar_t* path)
{
    CofranBuffer<_KS_IMG> found;
    if (!found.resize(kFilesPerFolder))
        return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    unsigned long count = static_cast<unsigned long>(found.size());
    // Takes at most kFilesPerFolder files. A failed search adds nothing and does not count as an
    // error. Found files are appended without removing duplicates.
    if (KSFailed(GetBackupImg(id, path, found.data(), &count, KS_SEARCH_FOLDER)))
        return 0; // nothing of the set there (yet): the caller asks again
    for (unsigned long i = 0; i < count; ++i)
        if (!files_.push_back(found[i]))
            return COFRAN_FAIL(KS_KIND_NO_MEMORY);
    return 0;
}

// After this, the next switch reloads the lists from the file then open.
void CofranSetFiles::Forget()
{
    files_.clear();
    names_.clear();
    labels_.clear();
    listsLoaded_ = false;
}
