/*
 * Defines the styles as constant tables: the colours, the strip heights, the art names and the
 * filter steps of each. A style row refers to its filter steps, which in turn refer to the
 * parameter settings, so the tables are built from the settings upwards. Art is referred to by a
 * base name that nameFor completes for a list size, and the catalogue lists the resulting pictures
 * with their sizes.
 */
#include "collage/Styles.h"

#include <iterator>

namespace vantor::collage {
namespace {

// The last number is the count of values given. It has to match the filter's own component count,
// because Filter::set refuses a list of another length.
constexpr FilterSetting kContrast15[] = {{"contrast", {1.5}, 1}};
constexpr FilterSetting kSepia0[] = {{"intensity", {0.0}, 1}};
constexpr FilterSetting kSepia006[] = {{"intensity", {0.06}, 1}};
constexpr FilterSetting kOutline[] = {{"difference", {0.5, 0.06}, 2}};
constexpr FilterSetting kBalance[] = {
    {"shadows", {1.0, 0.34, 1.0}, 3},
    {"midtones", {0.0, 0.0, 0.0}, 3},
    {"highlights", {1.0, 1.0, -0.06}, 3},
    {"amount", {0.5}, 1},
};

// The order matters: with contrast first, the sepia offsets are added afterwards at full precision
// of their own; the other way round, contrast would stretch the tint by 1.5.
constexpr FilterStep kSketch[] = {{"con", kContrast15}, {"sep", kSepia0}};
constexpr FilterStep kOldPoster[] = {{"con", kContrast15}, {"sep", kSepia006}};
constexpr FilterStep kOutlined[] = {{"outline", kOutline}};
constexpr FilterStep kBalanced[] = {{"bal", kBalance}};

// The top byte is 0 in these colours. Image::filled and Image::fill turn it into 0xFF only for an
// image without alpha.
constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kBlack = 0x000000;
constexpr Pixel kGrey = 0xA8AAA0;

constexpr ArtRef kNone{};

// The style table: one row per style, numbered from 1 in this order. Everything else (the panel's
// entries and their captions, the stored choice's range, the command line's) follows from it.
constexpr Style kStyles[] = {
    /* 1  */ {"Classic White", "banner, white", 130, 60, kWhite, {"header", true}, {"footer1"}, {}},
    /* 2  */ {"Classic Black", "banner, black", 130, 60, kBlack, {"header", true}, {"footer1"}, {}},
    /* 3  */ {"Plain White", "photos only, white", 0, 0, kWhite, kNone, kNone, {}},
    /* 4  */ {"Plain Black", "photos only, black", 0, 0, kBlack, kNone, kNone, {}},
    /* 5  */ {"Thin White", "thin strips, white", 25, 25, kWhite, {"thin", true}, {"thinfoot"}, {}},
    /* 6  */ {"Thin Black", "thin strips, black", 25, 25, kBlack, {"thin", true}, {"thinfoot"}, {}},
    /* 7  */ {"Sketch", "sketch, grey", 60, 60, kWhite, {"drawn", true}, {"drawnfoot"}, kSketch},
    /* 8  */ {"Outline", "outline drawing", 0, 0, kWhite, kNone, kNone, kOutlined},
    /* 9  */ {"Wanted", "wanted poster", 150, 150, kGrey, {"wanted"}, {"wantedfoot", true}, kOldPoster},
    /* 10 */ {"Keep Calm", "keep-calm poster", 266, 222, kBlack, {"keepcalm"}, {"keepcalmfoot"}, {}},
    /* 11 */ {"Balanced", "warm tint, photos only", 0, 0, kWhite, kNone, kNone, kBalanced},
};

// Names that vary by list size need an entry for each of 10, 25, 50 and 100. The widths equal
// kCanvasWidth, and the heights repeat those in the style rows, so both places change together.
constexpr ArtPicture kCatalogue[] = {
    {"header10", 411, 130},     {"header25", 411, 130},     {"header50", 411, 130},     {"header100", 411, 130},
    {"footer1", 411, 60},       {"thin10", 411, 25},        {"thin25", 411, 25},        {"thin50", 411, 25},
    {"thin100", 411, 25},       {"thinfoot", 411, 25},      {"drawn10", 411, 60},       {"drawn25", 411, 60},
    {"drawn50", 411, 60},       {"drawn100", 411, 60},      {"drawnfoot", 411, 60},     {"wanted", 411, 150},
    {"wantedfoot10", 411, 150}, {"wantedfoot25", 411, 150}, {"wantedfoot50", 411, 150}, {"wantedfoot100", 411, 150},
    {"keepcalm", 411, 266},     {"keepcalmfoot", 411, 222},
};

}  // namespace

// {"header", true} with 25 gives "header25", while "footer1" stays as it is, its digit being part
// of the name. The list size is not checked: 30 would give a name the catalogue lacks.
std::string ArtRef::nameFor(int listSize) const
{
    if (none()) return {};
    std::string result(name);
    if (byListSize) result += std::to_string(listSize);
    return result;
}

int styleCount()
{
    return static_cast<int>(std::size(kStyles));
}

// A style's number is its position in the table, so inserting a row anywhere but at the end
// renumbers those after it.
const Style* styleTable(int style)
{
    if (style < 1 || style > styleCount()) return nullptr;
    return &kStyles[style - 1];
}

std::span<const ArtPicture> artCatalogue()
{
    return kCatalogue;
}

}  // namespace vantor::collage
