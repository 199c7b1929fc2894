/*
 * Finds a set's file whose name is spelt in another letter case. Existing first tries the path as
 * given. If that fails, and only for a name ending in ".rvd" in any case, it scans the folder and
 * takes the first entry of the same length whose stem and extension match without regard to case,
 * keeping the path's own folder text. Exists is built on Existing.
 */
#include "SetFileSpelling.h"

#include "CofranBuffer.h"
#include "CofranFile.h"
#include "FolderScan.h"
#include "KSWideString.h"

namespace SetFileSpelling {

namespace {

constexpr size_t kExtensionChars = 4; // ".rvd"

bool ExactlyThere(const wchar_t* path)
{
    CofranFile probe;
    if (probe.OpenRead(path))
        return true;
    // A file that is there but refuses reading still counts as there, so its name is not swapped
    // for another spelling.
    return CofranFile::LastError() == ERROR_ACCESS_DENIED;
}

bool IsRvdExtension(const wchar_t* name, size_t at)
{
    static const wchar_t rvd[] = L".rvd";
    for (size_t i = 0; i < kExtensionChars; ++i)
        if (CompareWchar(name[at + i], rvd[i]) != 0)
            return false;
    return true;
}

// Without regard to case, as the set's files are matched everywhere else: a copy
// "copy.rvd", "COPY1.RVD" names its file 1 "COPY1.RVD", whatever the case its
// own name gives the stem.
bool SameStem(const CofranText& a, const wchar_t* b, size_t stem)
{
    for (size_t i = 0; i < stem; ++i)
        if (CompareWchar(a[i], b[i]) != 0)
            return false;
    return true;
}

} // namespace

bool Existing(const wchar_t* path, CofranText& found)
{
    if (ExactlyThere(path))
        return found.assign(path);
    const size_t length = CofranText::Length(path);
    size_t cut = length;
    for (size_t i = length; i > 0; --i)
        if (path[i - 1] == L'\\' || path[i - 1] == L'/') {
            cut = i - 1;
            break;
        }
    const size_t nameAt = cut == length ? 0 : cut + 1;
    const wchar_t* name = path + nameAt;
    const size_t nameChars = length - nameAt;
    // The name needs at least one stem character: a bare ".rvd" is answered as given.
    if (nameChars <= kExtensionChars || !IsRvdExtension(name, nameChars - kExtensionChars))
        return found.assign(path);
    const size_t stem = nameChars - kExtensionChars;
    CofranText folder;
    // A bare name is searched for in "./", while found keeps the path's empty folder part.
    if (!(nameAt == 0 ? folder.assign(L"./") : folder.assign(path, nameAt)))
        return false;
    CofranBuffer<CofranText> names;
    // A folder that cannot be scanned answers the path unchanged, and true.
    if (!ScanFolder(folder, names))
        return found.assign(path);
    for (const CofranText& other : names)
        if (other.size() == nameChars && SameStem(other, name, stem) && IsRvdExtension(other.c_str(), stem)) {
            CofranText made;
            if (!made.assign(path, nameAt) || !made.append(other))
                return false;
            found = static_cast<CofranText&&>(made);
            return true;
        }
    return found.assign(path);
}

bool Exists(const wchar_t* path)
{
    if (ExactlyThere(path))
        return true;
    CofranText found;
    // A false from Existing (out of memory) counts as there. Otherwise a found name that differs
    // from path means the file exists under another spelling.
    return !Existing(path, found) || !found.Equals(path);
}

} // namespace SetFileSpelling
