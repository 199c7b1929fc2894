/*
 * Finds, for an image set at a path, the file the set ends at and the files written after its last
 * finished version. Each query widens the path, creates its own image container, asks it, releases
 * it, and converts wide results back to multibyte. Any failure to convert or create yields an
 * empty result rather than an error.
 */
#include "UnfinishedRunNote.h"

#include <cstdlib>
#include <cwchar>

#include "IKSCofran.h"
#include "UnfinishedRun.h"

namespace {

std::string Narrow(const wchar_t* text)
{
    // Each wide character takes at most MB_CUR_MAX bytes, plus one for the terminator, so the
    // buffer cannot be too small.
    std::string out(std::wcslen(text) * MB_CUR_MAX + 1, '\0');
    const size_t n = std::wcstombs(&out[0], text, out.size());
    // A conversion error returns size_t(-1). It is turned into an empty string, not a huge resize.
    out.resize(n == static_cast<size_t>(-1) ? 0 : n);
    return out;
}

std::string NameOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return Narrow(slash != std::wstring::npos ? path.c_str() + slash + 1 : path.c_str());
}

bool Widen(const std::string& path, std::wstring& wide)
{
    // One wide character per input byte plus a terminator is enough, since each multibyte
    // character yields at most one wide character.
    wide.assign(path.size() + 1, L'\0');
    const size_t n = std::mbstowcs(&wide[0], path.c_str(), wide.size());
    if (n == static_cast<size_t>(-1))
        return false;
    wide.resize(n);
    return true;
}

// A container object of the page's own; null when none can be made.
IKSCofran* MakeContainer()
{
    void* object = nullptr;
    // A nonzero result means no object was made, and callers receive null.
    if (KSCreateObjectImg(0, 1, &object) != 0)
        return nullptr;
    return static_cast<IKSCofran*>(object);
}

} // namespace

std::string SetLastFile(const std::string& path)
{
    std::wstring wide;
    IKSCofran* image = Widen(path, wide) ? MakeContainer() : nullptr;
    if (image == nullptr)
        return std::string();
    wchar_t last[KS_PATH_CHARS] = {};
    const bool found = image->SearchLastCofran(wide.c_str(), last, KS_PATH_CHARS, 0) == 0;
    // The container is released before the result is narrowed. `last` is a local buffer, so it
    // stays readable after the release.
    image->Release();
    return found ? Narrow(last) : std::string();
}

UnfinishedRunNote UnfinishedRunNoteOf(const std::string& path)
{
    UnfinishedRunNote note;
    std::wstring wide;
    IKSCofran* image = Widen(path, wide) ? MakeContainer() : nullptr;
    // A path that cannot be widened, or a container that cannot be made, gives an empty note: no
    // names and no text.
    if (image == nullptr)
        return note;
    const std::vector<UnfinishedRunFile> run = FindUnfinishedRun(image, wide.c_str());
    image->Release();
    // The names keep the order in which FindUnfinishedRun lists the files.
    for (const UnfinishedRunFile& file : run)
        note.names.push_back(NameOf(file.path));
    note.text = UnfinishedRunText(run, " below");
    return note;
}
