#include "cli/CollageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <turbojpeg.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "codec/PngWriter.h"

namespace vantor::cli {

namespace {

namespace fs = std::filesystem;

// Extensions include the dot and must be in lower case, because they are compared with the output
// of lower().
struct FormatName {
    const char* extension;
    ImageFormat format;
};

// The extensions a collage can be written under; no extension at all is PNG.
constexpr FormatName kFormats[] = {
    {".png", ImageFormat::Png}, {".jpg", ImageFormat::Jpeg}, {".jpeg", ImageFormat::Jpeg}};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
// untouched.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// Names of an open descriptor (a pipe, a terminal or a file the shell opened): written in place
// even when they resolve to a regular file, which cannot be replaced under its holder.
bool namesADescriptor(const std::string& path)
{
    return path == "/dev/stderr" || path.starts_with("/dev/fd/") || path.starts_with("/proc/self/fd/");
}

// Missing also covers a path that stat could not examine for some other reason. Links are
// followed, so a link to a regular file counts as Regular.
enum class Existing { Missing, Regular, Folder, Other };

Existing existing(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Existing::Missing;
    if (S_ISREG(info.st_mode)) return Existing::Regular;
    if (S_ISDIR(info.st_mode)) return Existing::Folder;
    return Existing::Other;
}

// A missing path is not in place: it takes the replacement route, which creates it.
bool inPlace(const std::string& path)
{
    return namesADescriptor(path) || existing(path) == Existing::Other;
}

// A write may accept only part of the data: if 4096 of 10000 bytes go out, the next call starts at
// offset 4096 with 5904 left. An interrupted call is repeated, and a result of zero is reported as
// EIO instead of looping forever.
std::optional<std::string> writeAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::string(std::strerror(n < 0 ? errno : EIO));
        written += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// The mode a new file gets (0666 less the umask), or the mode of the file it replaces.
mode_t modeFor(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::optional<std::string> replaceAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                                             const std::string& shown)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return shown + ": " + std::strerror(errno);
    std::optional<std::string> problem = writeAll(fd, bytes);
    if (!problem && ::fchmod(fd, modeFor(path)) != 0) problem = std::strerror(errno);
    if (!problem && ::fsync(fd) != 0) problem = std::strerror(errno);
    if (::close(fd) != 0 && !problem) problem = std::strerror(errno);
    if (!problem && ::rename(temporary.c_str(), path.c_str()) != 0) problem = std::strerror(errno);
    if (problem) {
        ::unlink(temporary.c_str());
        return shown + ": " + *problem;
    }
    return std::nullopt;
}

}  // namespace

std::string CollageFile::shownName() const
{
    if (toStandardOutput()) return "standard output";
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    // Normalising works on the text alone, turning "/a/../b.png" into "/b.png". If no absolute
    // path can be formed, the path is shown as given.
    return ec ? path : absolute.lexically_normal().string();
}

bool namesStandardOutput(const std::string& value)
{
    return value == "-" || value == "/dev/stdout";
}

CollageFileChoice chooseCollageFile(const std::string& value)
{
    CollageFileChoice choice;
    if (namesStandardOutput(value)) {
        choice.file = CollageFile{};
        return choice;
    }
    const std::string extension = lower(fs::path(value).extension().string());
    if (extension.empty()) {
        choice.file = CollageFile{value, ImageFormat::Png};
        return choice;
    }
    for (const FormatName& known : kFormats) {
        if (extension == known.extension) {
            choice.file = CollageFile{value, known.format};
            return choice;
        }
    }
    choice.error = "--out " + value +
                   ": a collage is written as PNG (.png, or no extension) or JPEG (.jpg, .jpeg), not " + extension;
    return choice;
}

std::optional<std::string> checkWritable(const CollageFile& file)
{
    if (file.toStandardOutput()) return std::nullopt;
    const std::string shown = file.shownName();
    if (existing(file.path) == Existing::Folder) return shown + " is a folder";
    if (inPlace(file.path)) {
        // Opening a FIFO would wait for its reader: ask, do not open.
        if (::access(file.path.c_str(), W_OK) != 0) return shown + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The replacement is made beside the file: try making one, and drop it.
    std::string probe = file.path + ".XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return shown + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    // A read-only file in a writable folder could be replaced, but the user asked it to stay.
    if (existing(file.path) == Existing::Regular && ::access(file.path.c_str(), W_OK) != 0)
        return shown + ": " + std::strerror(errno);
    return std::nullopt;
}

std::vector<std::uint8_t> encodeCollage(const collage::Image& canvas, ImageFormat format)
{
    if (format == ImageFormat::Png) return codec::encodePng(canvas);
    if (canvas.isNull()) return {};
    tjhandle encoder = tjInitCompress();
    if (encoder == nullptr) return {};
    // The canvas is 0xFFRRGGBB words, handed over without a copy. 4:4:4 keeps the colour edges of
    // the small tiles and the lettering sharp.
    constexpr int pixelFormat = std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> bytes;
    if (tjCompress2(encoder, reinterpret_cast<const unsigned char*>(canvas.row(0)), canvas.width(), canvas.stride() * 4,
                    canvas.height(), pixelFormat, &buffer, &size, TJSAMP_444, kJpegQuality, TJFLAG_ACCURATEDCT) == 0)
        bytes.assign(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(encoder);
    return bytes;
}

std::optional<std::string> writeBytes(const CollageFile& file, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty()) return std::string("the picture could not be encoded");
    const std::string shown = file.shownName();
    if (file.toStandardOutput()) {
        if (auto problem = writeAll(STDOUT_FILENO, bytes)) return shown + ": " + *problem;
        return std::nullopt;
    }
    if (inPlace(file.path)) {
        const int fd = ::open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return shown + ": " + std::strerror(errno);
        auto problem = writeAll(fd, bytes);
        if (::close(fd) != 0 && !problem) problem = std::strerror(errno);
        if (problem) return shown + ": " + *problem;
        return std::nullopt;
    }
    // A file name is bytes: written by its bytes, not through a text conversion that would replace
    // what is not UTF-8. A file made beside it and renamed over it once whole on the disk.
    return replaceAtomically(file.path, bytes, shown);
    return std::nullopt;
}

}  // namespace vantor::cli
