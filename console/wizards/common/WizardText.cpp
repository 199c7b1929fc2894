/*
 * Converts text at the display border through the module the opener returns. The opener defaults
 * to "Common", and a test can swap it through SetWizardCommonOpener. It also formats a fallback
 * failure line and turns progress records into locale multibyte text.
 */
#include "WizardText.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "KSProgressInfo.h"
#include "MomPtr.h"
#include "common/ICommonModule.h"

namespace {

ICommonModule* OpenCommonModule()
{
    return OpenModuleT<ICommonModule>("Common");
}

// Every conversion calls this opener afresh, so a replacement takes effect on the next call.
CommonOpener g_commonOpener = OpenCommonModule;

} // namespace

void SetWizardCommonOpener(CommonOpener opener)
{
    // Passing null restores the default opener.
    g_commonOpener = opener ? opener : OpenCommonModule;
}

std::string ToDisplayText(const std::string& fileSystemText)
{
    ICommonModule* common = g_commonOpener();
    if (common == nullptr)
        return std::string();
    // The module writes UTF-8 bytes into a buffer declared wide: 2n + 2 bytes.
    const size_t bytes = 2 * fileSystemText.size() + 2;
    // The extra element stays zero beyond the bytes the module may write. For example, with 3
    // bytes of input and a 4-byte wchar_t, the module gets 8 bytes of a 12-byte buffer, so the
    // string read from it always ends.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    common->MultiByteToWide(fileSystemText.c_str(), (unsigned long)fileSystemText.size(), buffer.data(),
                            (unsigned long)bytes);
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

std::string FromDisplayText(const std::string& displayText, size_t outBytes)
{
    ICommonModule* common = g_commonOpener();
    if (common == nullptr || outBytes == 0)
        return std::string();
    std::vector<char> out(outBytes, '\0');
    common->ConvertText(displayText.c_str(), (unsigned long)displayText.size(), out.data(), (unsigned long)outBytes);
    // This ends the text even when the module fills every byte. The check above keeps an empty
    // vector from reaching back().
    out.back() = '\0';
    return std::string(out.data());
}

std::string FailureText(const std::string& libraryText, unsigned long code)
{
    if (!libraryText.empty())
        return libraryText;
    char line[64];
    // The mask keeps at most 8 hex digits when unsigned long is 64 bits wide.
    std::snprintf(line, sizeof line, "The operation failed with error code 0x%08lX.", code & 0xFFFFFFFFul);
    return line;
}

std::string ProgressRecordText(const wchar_t* text)
{
    // The field may lack its terminator, so at most KS_PROGRESS_TEXT_CHARS characters are copied
    // into a zeroed buffer that always ends.
    wchar_t copy[KS_PROGRESS_TEXT_CHARS + 1] = {};
    for (size_t i = 0; i < KS_PROGRESS_TEXT_CHARS && text[i] != L'\0'; ++i)
        copy[i] = text[i];
    // The buffer allows up to 4 bytes per character. wcstombs returns -1 on a character the locale
    // cannot encode.
    char out[4 * KS_PROGRESS_TEXT_CHARS + 1] = {};
    const size_t n = std::wcstombs(out, copy, sizeof out - 1);
    return n == static_cast<size_t>(-1) ? std::string() : std::string(out);
}
