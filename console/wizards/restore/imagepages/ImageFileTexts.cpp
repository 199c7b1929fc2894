/*
 * Holds the image page's checks on a chosen path and the strings it shows for a set: the short
 * name, the shortened comment with its full-text tooltip, and the date and size line.
 */
#include "ImageFileTexts.h"

#include <cstdio>
#include <strings.h>

#include "RecoveryEnv.h"

bool HasAnyExtension(const std::string& path)
{
    return path.rfind('.') != std::string::npos;
}

bool HasImageExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = path.substr(dot);
    // The length check means only a four-byte tail such as ".RVD" or ".rvd" passes; ".rvdx" fails.
    return extension.size() == 4 && strcasecmp(extension.c_str(), ".rvd") == 0;
}

std::string ImageShortName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A bare name without "/" yields an empty string, not the name itself.
    if (slash == std::string::npos)
        return std::string();
    return path.substr(slash + 1);
}

namespace {

// Characters of UTF-8 text: bytes that do not continue a character.
size_t CutAtCharacters(const std::string& text, size_t characters)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (seen == characters)
            return i;
        ++seen;
    }
    return text.size();
}

} // namespace

CommentStrip MakeCommentStrip(const std::string& comment)
{
    if (comment.empty())
        return {"  No comments.", "  No comments."};
    bool ascii = true;
    for (unsigned char c : comment)
        ascii = ascii && c < 0x80;
    // A single non-ASCII byte anywhere drops the visible length from 48 to 30 characters for the
    // whole comment.
    const size_t visible = ascii ? 48 : 30;
    const size_t cut = CutAtCharacters(comment, visible);
    std::string shown = comment.substr(0, cut);
    // "..." is added only when characters were actually cut off.
    if (cut < comment.size())
        shown += "...";
    return {"  " + shown, comment};
}

std::string ImageDateSizeLine(const std::string& date, int64_t bytes)
{
    std::string line = " Date:" + date;
    if (bytes >= 0)
        line += "   Size:" + GetFileSizeString(static_cast<long long>(bytes));
    return line;
}
