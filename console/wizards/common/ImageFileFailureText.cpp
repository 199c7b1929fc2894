#include "ImageFileFailureText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

#include "KSImageFormat.h"
#include "KSResult.h"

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

} // namespace

ImageFileShape ImageFileShapeOf(uint64_t size, const std::string& head, const std::string& tail)
{
    if (size == 0)
        return ImageFileShape::Empty;
    if (size < kMagicBytes.size() || head.compare(0, kMagicBytes.size(), kMagicBytes) != 0)
        return ImageFileShape::NotAnImage;
    if (size < sizeof(_KS_IMG_HEAD) + sizeof(_KS_IMG_TAIL) || tail.size() != sizeof(_KS_IMG_TAIL) ||
        tail.compare(offsetof(_KS_IMG_TAIL, Magic), kMagicBytes.size(), kMagicBytes) != 0)
        return ImageFileShape::CutShort;
    return ImageFileShape::Whole;
}

ImageFileShape ReadImageFileShape(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return ImageFileShape::Unreadable;
    struct stat status {};
    ImageFileShape shape = ImageFileShape::Unreadable;
    if (fstat(fd, &status) == 0) {
        const auto size = static_cast<uint64_t>(status.st_size);
        const std::string head = ReadAt(fd, 0, size < kMagicBytes.size() ? 0 : kMagicBytes.size());
        const std::string tail =
            size < sizeof(_KS_IMG_TAIL) ? std::string() : ReadAt(fd, size - sizeof(_KS_IMG_TAIL), sizeof(_KS_IMG_TAIL));
        shape = ImageFileShapeOf(size, head, tail);
    }
    close(fd);
    return shape;
}

std::string ImageFileFailureText(const std::string& path, ImageFileShape shape, const std::string& libraryText)
{
    switch (shape) {
    case ImageFileShape::Empty:
        return "The file " + FileName(path) + " is empty: it is not an image set.";
    case ImageFileShape::NotAnImage:
        return "The file " + FileName(path) + " is not an image set: it does not begin as an image file does.";
    case ImageFileShape::CutShort:
        return "The image file " + FileName(path) +
               " is cut short: it ends before its last record, so it was not written to its end or was truncated "
               "since.";
    default:
        return libraryText;
    }
}

std::string DamagedImageFileText(const std::string& path, unsigned long code)
{
    const std::string file = "The image file " + FileName(path);
    switch (KSResultKind(code)) {
    case 0x00C:
        return file + " is damaged: its data failed the image's own checks (a block or a record of it is not as it "
                      "was written).";
    case 0x064:
        return file + " is damaged: a block of it could not be unpacked.";
    case 0x60B:
        return file + " is damaged: the clusters stored for a volume do not agree with the volume's map of used "
                      "clusters.";
    case 0x06A:
        return "The version checked is whole, but the newer version in the image file " + FileName(path) +
               " was never finished: its backup stopped before the file was complete. Back up again to replace it; "
               "the earlier versions can be restored.";
    default:
        return std::string();
    }
}

bool SaysTheFileIsNoSet(unsigned long code)
{
    constexpr unsigned long kBadImage = 0x00C;
    constexpr unsigned long kNoVersion = 0x601;
    return KSResultKind(code) == kBadImage || KSResultKind(code) == kNoVersion;
}

std::string ImageFileFailureText(const std::string& path, unsigned long code, const std::string& libraryText)
{
    const std::string damaged = DamagedImageFileText(path, code);
    if (!SaysTheFileIsNoSet(code))
        return damaged.empty() ? libraryText : damaged;
    // A file whose head and last record are whole is damaged inside.
    const ImageFileShape shape = ReadImageFileShape(path);
    return shape == ImageFileShape::Whole && !damaged.empty() ? damaged
                                                              : ImageFileFailureText(path, shape, libraryText);
}
