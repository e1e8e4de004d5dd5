/*
 * Holds the slot positions of every layout as compile-time tables and answers lookups by layout
 * number, slot and scale. A layout is a list of row groups; a slot is found by its group, then by
 * row and column within it, and scaled last. Static assertions check that the groups cover all
 * slots without gaps and that the published smallest and largest sides are right, so a wrong table
 * fails the build. Lookups report bad arguments through a null pointer, -1, 0 or a zero point.
 */
#include "collage/Layouts.h"

namespace vantor::collage {
namespace {

// Columns shared by several groups, in tenths of a pixel.
constexpr int kFive75[] = {40, 860, 1680, 2500, 3320};                              // 4 + 82 c
// The pitch is not a whole pixel, which is why columns are kept in tenths: 447 is 44.7 and lands
// on pixel 45 at scale 1.
constexpr int kTen38[] = {40, 447, 854, 1261, 1668, 2075, 2482, 2889, 3296, 3703};  // 4 + 40.7 c

// Tall: one 200 photo, a 2 x 2 block of 98 beside it, two rows of five 75, rows of ten 38.
constexpr int kTall0Y[] = {4};
constexpr int kTall0X[] = {40};
constexpr int kTall1Y[] = {4, 106};
constexpr int kTall1X[] = {2080, 3100};
constexpr int kTall5Y[] = {210, 289};
constexpr int kTall15Y[] = {368, 410, 452, 494, 536, 578, 620, 662, 704};  // 368 + 42 r
constexpr RowGroup kTall[] = {
    {0, 0, 200, 1, kTall0Y, kTall0X},
    {1, 4, 98, 2, kTall1Y, kTall1X},
    {5, 14, 75, 5, kTall5Y, kFive75},
    {15, 99, 38, 10, kTall15Y, kTen38},
};

// Showcase: a 2 x 2 block of 200, two rows of three 130, eight rows of five 75, five rows of ten 38.
constexpr int kShow0Y[] = {4, 207};
constexpr int kShow0X[] = {40, 2070};
constexpr int kShow4Y[] = {411, 545};
constexpr int kShow4X[] = {40, 1405, 2770};
constexpr int kShow10Y[] = {679, 758, 837, 916, 995, 1074, 1153, 1232};  // 679 + 79 r
constexpr int kShow50Y[] = {1311, 1353, 1395, 1437, 1479};               // 1311 + 42 r
constexpr RowGroup kShow[] = {
    {0, 3, 200, 2, kShow0Y, kShow0X},
    {4, 9, 130, 3, kShow4Y, kShow4X},
    {10, 49, 75, 5, kShow10Y, kFive75},
    {50, 99, 38, 10, kShow50Y, kTen38},
};

// Small: rows of ten 38.
constexpr int kSmallY[] = {4, 46, 88, 130, 172, 214, 256, 298, 340, 382};  // 4 + 42 r
constexpr RowGroup kSmall[] = {
    {0, 99, 38, 10, kSmallY, kTen38},
};

// Big: rows of five 75.
constexpr int kBigY[] = {4,   86,  168, 250,  332,  414,  496,  578,  660,  742,
                         824, 906, 988, 1070, 1152, 1234, 1316, 1398, 1480, 1562};  // 4 + 82 r
constexpr RowGroup kBig[] = {
    {0, 99, 75, 5, kBigY, kFive75},
};

// The layouts, numbered from 1 in this order; the panel's entries and every range follow from it.
constexpr LayoutTable kLayouts[] = {
    {"Tall", "one large photo, then rows of smaller ones", {289, 411, 536, 746}, kTall},
    {"Showcase", "four large photos, then rows of smaller ones", {679, 916, 1311, 1521}, kShow},
    {"Small", "every photo small, ten to a row", {46, 130, 214, 424}, kSmall},
    {"Big", "every photo of a middle size, five to a row", {165, 414, 824, 1644}, kBig},
};

// Every group's rows and columns hold exactly its slots.
constexpr bool groupsAreComplete()
{
    for (const LayoutTable& table : kLayouts) {
        // The first slot the next group has to start with; a gap or an overlap between groups
        // shows as a mismatch.
        int next = 0;
        for (const RowGroup& group : table.groups) {
            const int count = group.lastSlot - group.firstSlot + 1;
            // Rounded up for a partly filled last row: the 85 slots from 15 to 99 at ten a row
            // need 9 rows. slotOrigin indexes the spans unchecked and relies on these sizes.
            const int rows = (count + group.perRow - 1) / group.perRow;
            if (group.firstSlot != next || static_cast<int>(group.columnXTenths.size()) != group.perRow ||
                static_cast<int>(group.rowY.size()) != rows)
                return false;
            next = group.lastSlot + 1;
        }
        if (next != kMaxSlots) return false;
    }
    return true;
}
static_assert(groupsAreComplete(), "each layout places slots 0 to 99 exactly once");

constexpr bool sidesWithin(int smallest, int largest)
{
    // Each bound starts at the opposite end, so the comparison holds only if some group really has
    // the smallest side, another the largest, and none lies beyond.
    int low = largest, high = smallest;
    for (const LayoutTable& table : kLayouts)
        for (const RowGroup& group : table.groups) {
            low = group.side < low ? group.side : low;
            high = group.side > high ? group.side : high;
        }
    return low == smallest && high == largest;
}
static_assert(sidesWithin(kSmallestSide, kLargestSide), "kSmallestSide and kLargestSide are the tables' own");

}  // namespace

int layoutCount()
{
    return static_cast<int>(std::size(kLayouts));
}

const LayoutTable* layoutTable(int layout)
{
    if (layout < 1 || layout > layoutCount()) return nullptr;
    return &kLayouts[layout - 1];
}

// The list size must be exactly one of kListSizes; 30 gives -1. The heights are listed by hand and
// not checked against the groups, so they have to be changed along with the rows. Small at 25, for
// example, ends with the row at y 88: 88 + 38 + 4 = 130.
int bodyHeight(int layout, int listSize, int scale)
{
    const LayoutTable* table = layoutTable(layout);
    const int column = listSizeIndex(listSize);
    if (table == nullptr || column < 0 || scale < 1 || scale > kMaxScale) return -1;
    return table->bodyHeight[static_cast<std::size_t>(column)] * scale;
}

// A slot below 0 or above 99 matches no group and ends in nullptr, so the callers need no range
// check of their own.
const RowGroup* rowGroup(int layout, int slot)
{
    const LayoutTable* table = layoutTable(layout);
    if (table == nullptr) return nullptr;
    for (const RowGroup& group : table->groups)
        if (slot >= group.firstSlot && slot <= group.lastSlot) return &group;
    return nullptr;
}

Point slotOrigin(int layout, int slot, int scale)
{
    const RowGroup* group = rowGroup(layout, slot);
    // The zero point is no slot's origin, as the tables start 4 pixels in on both axes.
    if (group == nullptr || scale < 1 || scale > kMaxScale) return {};
    const int offset = slot - group->firstSlot;
    const auto row = static_cast<std::size_t>(offset / group->perRow);
    const auto column = static_cast<std::size_t>(offset % group->perRow);
    // Scaled first, rounded after: slot 16 of Tall is offset 1 in its group, row 0 and column 1,
    // so at scale 2 its x is 894 tenths, pixel 89, and its y 736. Rounding first would give 90 and
    // let the error grow with the scale.
    return {wholePixel(group->columnXTenths[column] * scale), group->rowY[row] * scale};
}

int slotSide(int layout, int slot, int scale)
{
    const RowGroup* group = rowGroup(layout, slot);
    if (group == nullptr || scale < 1 || scale > kMaxScale) return 0;
    return group->side * scale;
}

}  // namespace vantor::collage
