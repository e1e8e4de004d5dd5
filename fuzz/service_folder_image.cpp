// A picture in the service's folder, the way it goes from the file to a photo reply: the header
// check, the picture kept at start-up, and a photo made from it at one of the tile sizes.
#include "Check.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "imaging/Imaging.h"
#include "photos/Photos.h"

using namespace vantor;

namespace {

// What the folder keeps as it is (People.cpp); bigger files are made small at start-up.
constexpr std::size_t kKeptAsIsBytes = 1u << 20;
// Pictures of more than a quarter megapixel are left out: a few bytes can declare a PNG of 32
// megapixels, which takes most of a second to decode and goes through the same code as a small
// one (made small at start-up, halved, resampled). With pictures up to a megapixel the fuzzer
// still spent most of its time resampling (about 1,400 inputs a second). The service's bounds on
// the largest pictures, and the start-up's making small of big ones, are tested in tests/service.
constexpr long long kMaxFuzzedPixels = 512 * 512;
// The side pictures are made small to at start-up here: the service's is the largest photo
// (1024), which no picture within the bound above exceeds, so that step would never run.
constexpr int kKeptSide = 256;
constexpr int kSizes[] = {38, 50, 75, 200};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::text(data, size);
    const int orientation = service::exifOrientation(bytes);
    fuzz::check(orientation >= 1 && orientation <= 8, "an Exif orientation is one of the eight");

    const auto info = service::probeImage(bytes);
    if (!info) return 0;
    fuzz::check(info->width > 0 && info->height > 0, "an accepted header has a size");
    if (static_cast<long long>(info->width) * info->height > kMaxFuzzedPixels) return 0;
    const auto kept = service::keptPicture(bytes, kKeptSide, kKeptAsIsBytes);
    if (!kept) return 0;
    if (*kept != bytes) {
        const auto small = service::probeImage(*kept);
        fuzz::check(small && small->width == small->height && small->width <= kKeptSide,
                    "a picture made small at start-up is a square no larger than its side");
    }

    const int side = kSizes[size % std::size(kSizes)];
    const auto source = service::decodeImage(*kept, side);
    fuzz::check(source.has_value(), "a kept picture decodes again");
    fuzz::check(source->width > 0 && source->height > 0 &&
                    source->pixels.size() == static_cast<std::size_t>(source->width) * source->height * 3,
                "a decoded picture has its pixels");
    const service::RgbImage photo = service::resample(service::cropCentreSquare(*source), side, side);
    const auto reply = service::probeImage(service::encodeJpeg(photo));
    fuzz::check(reply && reply->width == side && reply->height == side, "a photo has the size asked for");
    return 0;
}
