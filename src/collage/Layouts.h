#pragma once
// The four layout tables: body height per list size and the origin of every slot.
//
// Slot origins are listed as in the layout design, x in tenths of a pixel
// (some columns start at 44.7 or 140.5), y in whole pixels from the top of the
// body. One rule turns them into whole pixels for every layout: round to the
// nearest pixel, halves upwards (44.7 -> 45, 140.5 -> 141, 207.5 -> 208).

#include <array>
#include <span>
#include <string_view>

namespace vantor::collage {

inline constexpr int kCanvasWidth = 411;
inline constexpr std::array<int, 4> kListSizes{10, 25, 50, 100};
inline constexpr int kMaxSlots = 100;     // the positions of a collage, and the most people a run keeps
inline constexpr int kSmallestSide = 38;  // the smallest slot of any layout (checked against the tables)
inline constexpr int kLargestSide = 200;  // the largest slot of any layout (likewise)
// The tables are in pixels at scale 1; a collage can be built at 1 to kMaxScale times that.
inline constexpr int kMaxScale = 3;

// Index of a list size in kListSizes, or -1 for any other number.
constexpr int listSizeIndex(int listSize)
{
    for (std::size_t i = 0; i < kListSizes.size(); ++i)
        if (kListSizes[i] == listSize) return static_cast<int>(i);
    return -1;
}

// The one rounding rule for fractional slot origins (tenths of a pixel, >= 0).
constexpr int wholePixel(int tenths)
{
    return (tenths + 5) / 10;
}

// Consecutive slots with one tile side, laid out in rows from left to right.
struct RowGroup {
    int firstSlot;
    int lastSlot;
    int side;  // the photo side the downloader requests for these slots
    int perRow;
    std::span<const int> rowY;           // whole pixels from the top of the body
    std::span<const int> columnXTenths;  // tenths of a pixel from the left edge
};

// One layout: Tall (1), Showcase (2), Small (3), Big (4).
struct LayoutTable {
    std::string_view name;                          // the layout panel's entry ("Tall"), also its accessible name
    std::string_view summary;                       // the command line's few words
    std::array<int, kListSizes.size()> bodyHeight;  // for each of kListSizes
    std::span<const RowGroup> groups;
};

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// How many layouts there are: layouts are numbered 1 to layoutCount().
int layoutCount();

// The table of layout 1..layoutCount(), or nullptr.
const LayoutTable* layoutTable(int layout);

// Body height of a layout at a list size and scale, or -1 when any is out of range.
int bodyHeight(int layout, int listSize, int scale = 1);

// The row group that holds `slot` (0..99), or nullptr.
const RowGroup* rowGroup(int layout, int slot);

// Whole-pixel origin of a slot at a scale, y from the top of the body (rounding rule above,
// applied to the scaled tenths).
Point slotOrigin(int layout, int slot, int scale = 1);

// The side of a slot's tile at a scale, or 0 when the layout or the slot is out of range.
int slotSide(int layout, int slot, int scale = 1);

}  // namespace vantor::collage
