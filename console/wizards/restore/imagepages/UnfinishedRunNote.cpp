#include "UnfinishedRunNote.h"

#include <cstdlib>
#include <cwchar>

#include "IKSCofran.h"

namespace {

std::string NameOf(const wchar_t* path)
{
    const wchar_t* slash = std::wcsrchr(path, L'/');
    std::string out(std::wcslen(path) * MB_CUR_MAX + 1, '\0');
    const size_t n = std::wcstombs(&out[0], slash != nullptr ? slash + 1 : path, out.size());
    out.resize(n == static_cast<size_t>(-1) ? 0 : n);
    return out;
}

} // namespace

std::string SetLastFile(const std::string& path)
{
    std::wstring wide(path.size() + 1, L'\0');
    const size_t n = std::mbstowcs(&wide[0], path.c_str(), wide.size());
    if (n == static_cast<size_t>(-1))
        return std::string();
    wide.resize(n);
    void* object = nullptr;
    if (KSCreateObjectImg(0, 1, &object) != 0 || object == nullptr)
        return std::string();
    IKSCofran* image = static_cast<IKSCofran*>(object);
    wchar_t last[KS_PATH_CHARS] = {};
    std::string out;
    if (image->SearchLastCofran(wide.c_str(), last, KS_PATH_CHARS, 0) == 0) {
        out.assign(std::wcslen(last) * MB_CUR_MAX + 1, '\0');
        const size_t bytes = std::wcstombs(&out[0], last, out.size());
        out.resize(bytes == static_cast<size_t>(-1) ? 0 : bytes);
    }
    image->Release();
    return out;
}

std::vector<std::string> UnfinishedRunFiles(const std::string& path)
{
    std::vector<std::string> names;
    std::wstring wide(path.size() + 1, L'\0');
    const size_t n = std::mbstowcs(&wide[0], path.c_str(), wide.size());
    if (n == static_cast<size_t>(-1))
        return names;
    wide.resize(n);
    void* object = nullptr;
    if (KSCreateObjectImg(0, 1, &object) != 0 || object == nullptr)
        return names;
    IKSCofran* image = static_cast<IKSCofran*>(object);
    // Listed from the set's last file: the path may name a file whose head a crash
    // left unwritten.
    wchar_t last[KS_PATH_CHARS] = {};
    unsigned long count = 0;
    const GUID fromHead{};
    if (image->SearchLastCofran(wide.c_str(), last, KS_PATH_CHARS, 0) == 0 &&
        image->GetBackupImg(fromHead, last, nullptr, &count, KS_SEARCH_UNFINISHED) == 0 && count > 0) {
        std::vector<_KS_IMG> files(count);
        if (image->GetBackupImg(fromHead, last, files.data(), &count, KS_SEARCH_UNFINISHED) == 0)
            for (unsigned long i = 0; i < count && i < files.size(); ++i)
                names.push_back(NameOf(files[i].Path));
    }
    image->Release();
    return names;
}

std::string UnfinishedRunText(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::string();
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    if (names.size() == 1)
        return "The newest file of this image set, " + list +
               ", was never finished or was cut short: its backup is not listed below.";
    return "The newest files of this image set, " + list +
           ", were never finished or were cut short: their backup is not listed below.";
}
