/*
 * Builds set file names and takes them apart. A name is a folder, a base name, an optional decimal
 * number and the extension .rvd, matched in any case. Paths are split at the last slash or
 * backslash. Base names are matched character by character with CompareWchar, and the number is
 * recognised only in one canonical spelling, with no leading zero. Text leaves through copies that
 * either refuse a buffer that is too small or cut the text to fit.
 */
#include "ImageNaming.h"

#include "KSWideString.h"

namespace ImageNaming {

namespace {
// Both slash kinds count as separators.
bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Only ASCII capitals are lowered, so ".RVD" and ".Rvd" both match.
bool EndsWithRvd(const CofranText& s)
{
    static const wchar_t ext[] = L".rvd";
    if (s.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        wchar_t c = s[s.size() - 4 + i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != ext[i])
            return false;
    }
    return true;
}
} // namespace

bool SplitSetPath(const wchar_t* path, CofranText& folder, CofranText& base)
{
    const size_t length = CofranText::Length(path);
    size_t cut = 0;
    // The folder keeps the separator. Example: "d:/img/set.rvd" gives folder "d:/img/" and base
    // "set.rvd", which becomes "set" below.
    for (size_t i = length; i > 0; --i)
        if (IsSeparator(path[i - 1])) {
            cut = i;
            break;
        }
    if (!folder.assign(path, cut) || !base.assign(path + cut, length - cut))
        return false;
    if (EndsWithRvd(base))
        base.Shorten(base.size() - 4);
    // The base is cut to at most kMaxBaseChars after its extension is removed.
    base.Shorten(kMaxBaseChars);
    return true;
}

bool SearchFolderOf(const wchar_t* path, CofranText& folder)
{
    CofranText base;
    if (!SplitSetPath(path, folder, base))
        return false;
    // An empty folder becomes "./", so a search looks in the current directory.
    return !folder.empty() || folder.assign(L"./");
}

bool FolderOf(const CofranText& path, CofranText& folder)
{
    // The loop stops before index 0, so for "/x.rvd" the folder comes back empty.
    for (size_t i = path.size(); i > 1; --i)
        if (IsSeparator(path[i - 1]))
            return folder.assign(path.c_str(), i);
    folder.clear();
    return true;
}

bool OwnBase(const CofranText& path, uint32_t nameNumber, CofranText& base)
{
    base.clear();
    size_t nameAt = 0;
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) {
            nameAt = i;
            break;
        }
    CofranText name, number;
    // File number 0 has no digits in its name, so number stays empty.
    if (!name.assign(path.c_str() + nameAt, path.size() - nameAt) || (nameNumber != 0 && !number.AppendNumber(nameNumber)))
        return false;
    // Returning true with an empty base means the name does not follow the pattern; it is not a
    // failure.
    if (!EndsWithRvd(name))
        return true;
    size_t stem = name.size() - 4;
    if (stem < number.size())
        return true;
    // Example: "Backup12.rvd" with nameNumber 12 has a stem of 8 characters whose last two are
    // "12", so the base is "Backup".
    for (size_t i = 0; i < number.size(); ++i)
        if (name[stem - number.size() + i] != number[i])
            return true;
    stem -= number.size();
    return base.assign(name.c_str(), stem);
}

bool FileName(const CofranText& folder, const CofranText& base, uint32_t nameNumber, CofranText& name)
{
    CofranText made;
    // Example: folder "d:/", base "Set" and number 3 give "d:/Set3.RVD".
    if (!made.assign(folder) || !made.append(base) || (nameNumber != 0 && !made.AppendNumber(nameNumber)) ||
        !made.append(L".RVD"))
        return false;
    name = static_cast<CofranText&&>(made);
    return true;
}

bool DiscLabel(const wchar_t* prefix, uint32_t counter, CofranText& label)
{
    CofranText made;
    if (!made.assign(prefix))
        return false;
    // Zeros pad to three digits. Example: 7 becomes "007", 42 becomes "042", and 1234 gets no
    // padding. The loop stops at the first width the counter reaches.
    for (uint32_t width = 100; width > 1 && counter < width; width /= 10)
        if (!made.append(L'0'))
            return false;
    if (!made.AppendNumber(counter))
        return false;
    label = static_cast<CofranText&&>(made);
    return true;
}

bool IndexTempName(const CofranText& folder, uint32_t n, CofranText& name)
{
    CofranText made;
    // Example: folder "d:/" and n 3 give "d:/Ind3.tmp".
    if (!made.assign(folder) || !made.append(L"Ind") || !made.AppendNumber(n) || !made.append(L".tmp"))
        return false;
    name = static_cast<CofranText&&>(made);
    return true;
}

bool EndsWithSeparator(const wchar_t* path)
{
    const size_t n = CofranText::Length(path);
    return n > 0 && IsSeparator(path[n - 1]);
}

bool NumberedName(const CofranText& name, const CofranText& base, uint32_t& number)
{
    number = 0;
    if (!EndsWithRvd(name) || name.size() < base.size() + 4)
        return false;
    for (size_t i = 0; i < base.size(); ++i)
        if (CompareWchar(name[i], base[i]) != 0)
            return false;
    const size_t digits = name.size() - 4 - base.size();
    // At most 9 digits keeps the number within uint32_t. A leading zero is refused, so each number
    // has one spelling. Example: with base "Set", "Set12.rvd" yields 12, "Set012.rvd" is refused,
    // and "Set.rvd" yields 0.
    if (digits > 9 || (digits > 0 && name[base.size()] == L'0'))
        return false;
    for (size_t i = base.size(); i < base.size() + digits; ++i) {
        if (name[i] < L'0' || name[i] > L'9')
            return false;
        number = number * 10 + static_cast<uint32_t>(name[i] - L'0');
    }
    return true;
}

bool SameNameIgnoringCase(const CofranText& a, const CofranText& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (CompareWchar(a[i], b[i]) != 0)
            return false;
    return true;
}

bool CopyOut(const wchar_t* text, wchar_t* out, unsigned long outChars)
{
    const size_t length = CofranText::Length(text);
    // One extra character is needed for the terminator; when the buffer is too small, nothing is
    // written.
    if (length + 1 > outChars)
        return false;
    for (size_t i = 0; i <= length; ++i)
        out[i] = text[i];
    return true;
}

void CopyOutCut(const wchar_t* text, wchar_t* out, unsigned long outChars)
{
    if (outChars == 0)
        return;
    size_t i = 0;
    // At most outChars - 1 characters are copied, and the result is always terminated.
    for (; i + 1 < outChars && text[i] != 0; ++i)
        out[i] = text[i];
    out[i] = 0;
}

} // namespace ImageNaming
