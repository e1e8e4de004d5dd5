#pragma once
// Where `vantor render --out` puts the collage and in which format. A regular file (or a new one)
// is replaced atomically, so a failed write never leaves half a picture; any other existing file
// (a device, a FIFO, a terminal, /dev/fd/N) is written in place, as `cat > FILE` would; "-" and /dev/stdout
// are standard output. The format follows the extension: .png (or none) PNG, .jpg and .jpeg JPEG.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::cli {

enum class ImageFormat { Png, Jpeg };

// The JPEG quality: high enough that the 38-pixel tiles and the lettering stay crisp.
inline constexpr int kJpegQuality = 90;

struct CollageFile {
    std::string path;  // as given; empty for standard output
    ImageFormat format = ImageFormat::Png;

    bool toStandardOutput() const { return path.empty(); }
    // The name the user is told: the absolute path, or "standard output".
    std::string shownName() const;
};

struct CollageFileChoice {
    std::optional<CollageFile> file;
    std::string error;  // set when file is absent
};

// "-" or "/dev/stdout": the value of --out or --share-out that means standard output.
bool namesStandardOutput(const std::string& value);

// Reads an --out value: the target and its format, or why it cannot be written.
CollageFileChoice chooseCollageFile(const std::string& value);

// What stands in the way of writing `file` (a missing or read-only folder, a read-only file),
// found without writing anything there; checked before any network work. Nothing when it
// can be written.
std::optional<std::string> checkWritable(const CollageFile& file);

// The collage encoded in the file's format.
std::vector<std::uint8_t> encodeCollage(const collage::Image& canvas, ImageFormat format);

// Writes the bytes to the file as described above. Returns what went wrong, or nothing.
std::optional<std::string> writeBytes(const CollageFile& file, const std::vector<std::uint8_t>& bytes);

}  // namespace vantor::cli
