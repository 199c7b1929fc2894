/*
 * Finds the files past an image set's last finished version and words them for the user.
 * FindUnfinishedRun asks the image for the set's last file, then lists the unfinished files
 * followed by the damaged ones, marking each unfinished file a live writer holds. The text
 * builders filter that list through NameList, which names files without their folder; damaged
 * files never share a group with the others. UnfinishedRunText puts the damaged sentence first,
 * then either the in-use sentence or the unfinished one.
 */
#include "UnfinishedRun.h"

#include <cstdlib>
#include <cwchar>

#include "KSSetFileHold.h"

namespace {

std::string NameOf(const std::wstring& path)
{
    // Either separator counts, so "C:\a/b.rvd" gives "b.rvd"; a path with neither is taken whole.
    const size_t cut = path.find_last_of(L"\\/");
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    // In the system's multibyte text, as file names are shown and logged; a name it
    // cannot spell comes out empty. Windows 2000's C run-time lacks wcstombs.
#if defined(_WIN32)
    const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                      nullptr);
    // Zero also comes back for an empty name, which then yields an empty string as an
    // unconvertible one does.
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), &out[0], n, nullptr, nullptr);
    return out;
#else
    // With a null target wcstombs only measures; (size_t)-1 means some character has no multibyte
    // form.
    const size_t n = std::wcstombs(nullptr, name.c_str(), 0);
    if (n == static_cast<size_t>(-1))
        return std::string();
    // One byte more leaves room for the terminator wcstombs writes; resize drops it again.
    std::string out(n + 1, '\0');
    std::wcstombs(&out[0], name.c_str(), out.size());
    out.resize(n);
    return out;
#endif
}

enum class Listed { All, BeingWritten, Damaged };

std::string NameList(const std::vector<UnfinishedRunFile>& files, Listed which, size_t& count)
{
    std::string list;
    count = 0;
    for (const UnfinishedRunFile& file : files) {
        // Damaged files appear only in the Damaged list, and All and BeingWritten both leave them
        // out.
        if ((which == Listed::BeingWritten && !file.beingWritten) || (which == Listed::Damaged) != file.damaged)
            continue;
        list += (list.empty() ? "" : ", ") + NameOf(file.path);
        ++count;
    }
    return list;
}

// Adds the files image lists in searchMode from the set's last file.
void AddListed(IKSCofran* image, const wchar_t* last, unsigned long searchMode, std::vector<UnfinishedRunFile>& run)
{
    // Listed from the set's last file, whose head names the set.
    const GUID fromHead{};
    unsigned long count = 0;
    // The first call only counts; a failure or zero files adds nothing to run.
    if (image->GetBackupImg(fromHead, last, nullptr, &count, searchMode) != 0 || count == 0)
        return;
    std::vector<_KS_IMG> files(count);
    if (image->GetBackupImg(fromHead, last, files.data(), &count, searchMode) != 0)
        return;
    // Bounded by the vector too, in case the second call reports more files than the first.
    for (unsigned long i = 0; i < count && i < files.size(); ++i) {
        UnfinishedRunFile file;
        size_t length = 0;
        // Path may fill all KS_PATH_CHARS with no terminator, so the scan stops at the array's
        // end.
        while (length < KS_PATH_CHARS && files[i].Path[length] != L'\0')
            ++length;
        file.path.assign(files[i].Path, length);
        file.fileNumber = files[i].FileNumber;
        file.damaged = searchMode == KS_SEARCH_DAMAGED;
        // A file in the making holds a head and no tail as a crashed one does: only
        // the writer's hold tells them apart.
        file.beingWritten = !file.damaged && KSSetFileHeldByWriter(file.path.c_str());
        run.push_back(file);
    }
}

std::string UnfinishedOnlyText(const std::vector<UnfinishedRunFile>& files, const std::string& listed)
{
    size_t count = 0;
    const std::string held = NameList(files, Listed::BeingWritten, count);
    // Once any file is held, only the held files are named and the unfinished-only wording is
    // skipped.
    if (count != 0)
        return "The image set is in use: another backup is writing " + held +
               " now. Its finished backups are listed" + listed + "; wait for that backup to end to restore its own.";
    // Count is reused: it now counts every file that is not damaged.
    const std::string all = NameList(files, Listed::All, count);
    if (count == 0)
        return std::string();
    if (count == 1)
        return "The newest file of this image set, " + all +
               ", was never finished or was cut short: its backup is not listed" + listed + ".";
    return "The newest files of this image set, " + all +
           ", were never finished or were cut short: their backup is not listed" + listed + ".";
}

} // namespace

std::vector<UnfinishedRunFile> FindUnfinishedRun(IKSCofran* image, const wchar_t* path)
{
    std::vector<UnfinishedRunFile> run;
    wchar_t last[KS_PATH_CHARS] = {};
    // A null argument or a set that cannot be found gives an empty run rather than an error.
    if (image == nullptr || path == nullptr || image->SearchLastCofran(path, last, KS_PATH_CHARS, 0) != 0)
        return run;
    AddListed(image, last, KS_SEARCH_UNFINISHED, run);
    AddListed(image, last, KS_SEARCH_DAMAGED, run);
    return run;
}

std::string UnfinishedRunText(const std::vector<UnfinishedRunFile>& files, const std::string& listed)
{
    size_t count = 0;
    std::string text;
    const std::string damaged = NameList(files, Listed::Damaged, count);
    if (count == 1)
        text = "The newest file of this image set, " + damaged +
               ", is damaged: its backup cannot be read and is not listed" + listed +
               "; the backups listed are whole. The file is kept as it is.";
    else if (count > 1)
        text = "The newest files of this image set, " + damaged +
               ", are damaged: their backup cannot be read and is not listed" + listed +
               "; the backups listed are whole. The files are kept as they are.";
    const std::string rest = UnfinishedOnlyText(files, listed);
    // The space goes in only when both parts have words; with one or none the plain concatenation
    // suffices.
    return text.empty() || rest.empty() ? text + rest : text + " " + rest;
}

std::string DamagedSetRefusalText(const std::vector<UnfinishedRunFile>& files)
{
    size_t count = 0;
    const std::string damaged = NameList(files, Listed::Damaged, count);
    // With no damaged file nothing stops the backup, so callers get an empty string.
    if (count == 0)
        return std::string();
    return "No backup is added to this image set: its newest " + std::string(count == 1 ? "file, " : "files, ") +
           damaged + (count == 1 ? ", is damaged and is kept as it is" : ", are damaged and are kept as they are") +
           ". Back up to a new image set, or move " + damaged +
           " out of the folder to add the backup after the set's whole versions.";
}

