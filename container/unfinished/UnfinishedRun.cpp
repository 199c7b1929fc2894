#include "UnfinishedRun.h"

#include <cstdlib>
#include <cwchar>

#include "KSSetFileHold.h"

namespace {

std::string NameOf(const std::wstring& path)
{
    const size_t cut = path.find_last_of(L"\\/");
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    // In the system's multibyte text, as file names are shown and logged; a name it
    // cannot spell comes out empty. Windows 2000's C run-time lacks wcstombs.
#if defined(_WIN32)
    const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0, nullptr,
                                      nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), &out[0], n, nullptr, nullptr);
    return out;
#else
    const size_t n = std::wcstombs(nullptr, name.c_str(), 0);
    if (n == static_cast<size_t>(-1))
        return std::string();
    std::string out(n + 1, '\0');
    std::wcstombs(&out[0], name.c_str(), out.size());
    out.resize(n);
    return out;
#endif
}

std::string NameList(const std::vector<UnfinishedRunFile>& files, bool beingWrittenOnly, size_t& count)
{
    std::string list;
    count = 0;
    for (const UnfinishedRunFile& file : files) {
        if (beingWrittenOnly && !file.beingWritten)
            continue;
        list += (list.empty() ? "" : ", ") + NameOf(file.path);
        ++count;
    }
    return list;
}

} // namespace

std::vector<UnfinishedRunFile> FindUnfinishedRun(IKSCofran* image, const wchar_t* path)
{
    std::vector<UnfinishedRunFile> run;
    wchar_t last[KS_PATH_CHARS] = {};
    if (image == nullptr || path == nullptr || image->SearchLastCofran(path, last, KS_PATH_CHARS, 0) != 0)
        return run;
    // Listed from the set's last file, whose head names the set.
    const GUID fromHead{};
    unsigned long count = 0;
    if (image->GetBackupImg(fromHead, last, nullptr, &count, KS_SEARCH_UNFINISHED) != 0 || count == 0)
        return run;
    std::vector<_KS_IMG> files(count);
    if (image->GetBackupImg(fromHead, last, files.data(), &count, KS_SEARCH_UNFINISHED) != 0)
        return run;
    for (unsigned long i = 0; i < count && i < files.size(); ++i) {
        UnfinishedRunFile file;
        size_t length = 0;
        while (length < KS_PATH_CHARS && files[i].Path[length] != L'\0')
            ++length;
        file.path.assign(files[i].Path, length);
        file.fileNumber = files[i].FileNumber;
        // A file in the making holds a head and no tail as a crashed one does: only
        // the writer's hold tells them apart.
        file.beingWritten = KSSetFileHeldByWriter(file.path.c_str());
        run.push_back(file);
    }
    return run;
}

std::string UnfinishedRunText(const std::vector<UnfinishedRunFile>& files, const std::string& listed)
{
    size_t count = 0;
    const std::string held = NameList(files, true, count);
    if (count != 0)
        return "The image set is in use: another backup is writing " + held +
               " now. Its finished backups are listed" + listed + "; wait for that backup to end to restore its own.";
    const std::string all = NameList(files, false, count);
    if (count == 0)
        return std::string();
    if (count == 1)
        return "The newest file of this image set, " + all +
               ", was never finished or was cut short: its backup is not listed" + listed + ".";
    return "The newest files of this image set, " + all +
           ", were never finished or were cut short: their backup is not listed" + listed + ".";
}
