#include "UnfinishedRunNote.h"

#include <cstdlib>
#include <cwchar>

#include "IKSCofran.h"

namespace {

std::string Narrow(const wchar_t* text)
{
    std::string out(std::wcslen(text) * MB_CUR_MAX + 1, '\0');
    const size_t n = std::wcstombs(&out[0], text, out.size());
    out.resize(n == static_cast<size_t>(-1) ? 0 : n);
    return out;
}

std::string NameOf(const wchar_t* path)
{
    const wchar_t* slash = std::wcsrchr(path, L'/');
    return Narrow(slash != nullptr ? slash + 1 : path);
}

// The set's last file as the image container finds it from path (a file whose head
// a crash left unwritten included), with the container object that found it; false
// when there is none. The caller releases *image.
bool FindSetLastFile(const std::string& path, wchar_t (&last)[KS_PATH_CHARS], IKSCofran** image)
{
    std::wstring wide(path.size() + 1, L'\0');
    const size_t n = std::mbstowcs(&wide[0], path.c_str(), wide.size());
    if (n == static_cast<size_t>(-1))
        return false;
    wide.resize(n);
    void* object = nullptr;
    if (KSCreateObjectImg(0, 1, &object) != 0 || object == nullptr)
        return false;
    *image = static_cast<IKSCofran*>(object);
    if ((*image)->SearchLastCofran(wide.c_str(), last, KS_PATH_CHARS, 0) == 0)
        return true;
    (*image)->Release();
    return false;
}

} // namespace

std::string SetLastFile(const std::string& path)
{
    wchar_t last[KS_PATH_CHARS] = {};
    IKSCofran* image = nullptr;
    if (!FindSetLastFile(path, last, &image))
        return std::string();
    image->Release();
    return Narrow(last);
}

std::vector<std::string> UnfinishedRunFiles(const std::string& path)
{
    std::vector<std::string> names;
    wchar_t last[KS_PATH_CHARS] = {};
    IKSCofran* image = nullptr;
    if (!FindSetLastFile(path, last, &image))
        return names;
    // Listed from the set's last file: the path may name a file whose head a crash
    // left unwritten.
    unsigned long count = 0;
    const GUID fromHead{};
    if (image->GetBackupImg(fromHead, last, nullptr, &count, KS_SEARCH_UNFINISHED) == 0 && count > 0) {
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
