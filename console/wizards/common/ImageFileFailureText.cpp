#include "ImageFileFailureText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "ImageFileState.h"
#include "KSImageFormat.h"
#include "KSResult.h"
#include "UnfinishedRun.h"

namespace {

// "IMGF" as it lies in a head or a tail (little-endian).
const std::string kMagicBytes = {'I', 'M', 'G', 'F'};

std::string ReadAt(int fd, uint64_t at, size_t count)
{
    std::string bytes(count, '\0');
    const ssize_t n = pread(fd, &bytes[0], count, static_cast<off_t>(at));
    return n == static_cast<ssize_t>(count) ? bytes : std::string();
}

std::string FileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The files a reader names, "; " between their paths, as the files of a run that
// never finished or were cut short: said in the one text every page and log uses.
std::string NeverFinishedText(const std::string& paths)
{
    std::vector<UnfinishedRunFile> files;
    for (size_t at = 0; at <= paths.size();) {
        size_t end = paths.find("; ", at);
        if (end == std::string::npos)
            end = paths.size();
        const std::string one = paths.substr(at, end - at);
        std::wstring wide(one.size() + 1, L'\0');
        const size_t n = std::mbstowcs(&wide[0], one.c_str(), wide.size());
        if (!one.empty() && n != static_cast<size_t>(-1)) {
            UnfinishedRunFile file;
            file.path.assign(wide.c_str(), n);
            files.push_back(file);
        }
        at = end + 2;
    }
    return UnfinishedRunText(files, "");
}

// The result kind of data that fails the image's own checks.
constexpr unsigned long kBadDataKind = 0x00C;

// The damage a result kind names in the file at path, in words; empty for a kind
// that names none.
std::string DamageText(const std::string& path, unsigned long kind)
{
    const std::string file = "The image file " + FileName(path);
    switch (kind) {
    case kBadDataKind:
        return file + " is damaged: its data failed the image's own checks (a block or a record of it is not as it "
                      "was written).";
    case 0x064:
        return file + " is damaged: a block of it could not be unpacked.";
    case 0x60B:
        return file + " is damaged: the clusters stored for a volume do not agree with the volume's map of used "
                      "clusters.";
    case 0x06A:
        return "The version checked is whole. " + NeverFinishedText(path) +
               " Back up again to replace it; the earlier versions can be restored.";
    default:
        return std::string();
    }
}

} // namespace

ImageFileShape ReadImageFileShape(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return ImageFileShape::Unreadable;
    struct stat status {};
    const bool sized = fstat(fd, &status) == 0;
    const auto size = static_cast<uint64_t>(sized ? status.st_size : 0);
    const std::string head = sized && size >= kMagicBytes.size() ? ReadAt(fd, 0, kMagicBytes.size()) : std::string();
    close(fd);
    if (!sized)
        return ImageFileShape::Unreadable;
    if (size == 0)
        return ImageFileShape::Empty;
    if (head != kMagicBytes)
        return ImageFileShape::NotAnImage;
    // It begins as an image file does: whether it was finished, and holds as it was
    // written, is the container's to say, by the rule it reads sets with.
    std::wstring wide(path.size() + 1, L'\0');
    const size_t n = std::mbstowcs(&wide[0], path.c_str(), wide.size());
    if (n == static_cast<size_t>(-1))
        return ImageFileShape::Unreadable;
    wide.resize(n);
    _KS_IMG_HEAD imageHead{};
    _KS_IMG_TAIL imageTail{};
    switch (ReadImageState(wide.c_str(), &imageHead, &imageTail)) {
    case ImageFileState::Finished:
        return ImageFileShape::Whole;
    case ImageFileState::Damaged:
        return ImageFileShape::Damaged;
    case ImageFileState::Unfinished:
        return ImageFileShape::CutShort;
    case ImageFileState::NotImage:
        break;
    }
    // A head that does not hold: the start of one that never reached its end, or one
    // damaged since it was written.
    return HeadNeverWritten(wide.c_str()) ? ImageFileShape::CutShort : ImageFileShape::Damaged;
}

std::string ImageFileFailureText(const std::string& path, ImageFileShape shape, const std::string& libraryText)
{
    switch (shape) {
    case ImageFileShape::Empty:
        return "The file " + FileName(path) + " is empty: it is not an image set.";
    case ImageFileShape::NotAnImage:
        return "The file " + FileName(path) + " is not an image set: it does not begin as an image file does.";
    case ImageFileShape::CutShort:
        return NeverFinishedText(path);
    case ImageFileShape::Damaged:
        return DamageText(path, kBadDataKind);
    default:
        return libraryText;
    }
}

std::string DamagedImageFileText(const std::string& path, unsigned long code)
{
    return DamageText(path, KSResultKind(code));
}

unsigned long SetReadEndAsDamage(unsigned long code)
{
    constexpr unsigned long kOutputFilled = 0x00E;
    constexpr unsigned long kBlockDoesNotUnpack = 0x064;
    if (KSResultModule(code) == KS_MODULE_CONTAINER && KSResultKind(code) == kOutputFilled)
        return KSMakeResult(KSResultLine(code), KS_MODULE_CONTAINER, kBlockDoesNotUnpack);
    return code;
}

bool SaysTheFileIsNoSet(unsigned long code)
{
    constexpr unsigned long kNoVersion = 0x601;
    return KSResultKind(code) == kBadDataKind || KSResultKind(code) == kNoVersion;
}

std::string ImageFileFailureText(const std::string& path, unsigned long code, const std::string& libraryText)
{
    const std::string damaged = DamagedImageFileText(path, code);
    if (!SaysTheFileIsNoSet(code))
        return damaged.empty() ? libraryText : damaged;
    // A file whose head and last record hold is damaged inside.
    const ImageFileShape shape = ReadImageFileShape(path);
    return shape == ImageFileShape::Whole && !damaged.empty() ? damaged
                                                              : ImageFileFailureText(path, shape, libraryText);
}
