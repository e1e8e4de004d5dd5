/*
 * Checks the slot geometry of layouts 1 to 4 in two ways. Origins and sides are compared with a
 * table written out separately, in fractional pixels with its own rounding, so a slip in the
 * tenths arithmetic of the tested code does not repeat itself in the expected values. The
 * remaining tests pin chosen origins, scaled results, body heights and the answers to invalid
 * arguments, then walk every list size to show that its tiles neither overlap nor leave the body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collage/Layouts.h"

namespace vantor::collage {
namespace {

// The rows tables as the layout design lists them (x in pixels, some fractional).
struct Group {
    // Both ends of the slot range are inclusive, and the groups of a layout follow on without gaps
    // from slot 0 to slot 99. Within a group, slots fill a row from left to right before the next
    // row starts.
    int first, last, side, perRow;
    std::vector<int> rowY;
    std::vector<double> columnX;
};

std::vector<double> steps(double start, double step, int count)
{
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(count));
    // Multiplying from the start each time, rather than adding the step repeatedly, keeps
    // floating-point error from building up along the row.
    for (int i = 0; i < count; ++i) v.push_back(start + step * i);
    return v;
}

std::vector<int> rowsFrom(int start, int step, int count)
{
    std::vector<int> v;
    v.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v.push_back(start + step * i);
    return v;
}

const std::vector<Group>& designed(int layout)
{
    static const std::vector<Group> tall = {
        {0, 0, 200, 1, {4}, {4}},
        {1, 4, 98, 2, {4, 106}, {208, 310}},
        {5, 14, 75, 5, {210, 289}, steps(4, 82, 5)},
        {15, 99, 38, 10, rowsFrom(368, 42, 9), steps(4, 40.7, 10)},
    };
    static const std::vector<Group> show = {
        {0, 3, 200, 2, {4, 207}, {4, 207}},
        {4, 9, 130, 3, {411, 545}, {4, 140.5, 277}},
        {10, 49, 75, 5, rowsFrom(679, 79, 8), steps(4, 82, 5)},
        {50, 99, 38, 10, rowsFrom(1311, 42, 5), steps(4, 40.7, 10)},
    };
    static const std::vector<Group> small = {{0, 99, 38, 10, rowsFrom(4, 42, 10), steps(4, 40.7, 10)}};
    static const std::vector<Group> big = {{0, 99, 75, 5, rowsFrom(4, 82, 20), steps(4, 82, 5)}};
    static const std::vector<Group>* all[] = {&tall, &show, &small, &big};
    // Layouts count from 1, so the caller must pass 1 to 4. The tables are static, which keeps the
    // returned reference valid after the call.
    return *all[layout - 1];
}

// The one rule for fractional origins: nearest pixel, halves up.
int rounded(double x)
{
    // A half such as 4 + 40.7 * 5 = 207.5 may come out a hair low in binary. The tiny extra term
    // lifts it back over the edge so that it still gives 208, and it is far too small to move a
    // value like 44.7 or 140.4.
    return static_cast<int>(std::floor(x + 0.5 + 1e-9));
}

struct Slot {
    Point origin;
    int side;
};

Slot expectedSlot(int layout, int slot)
{
    for (const Group& g : designed(layout)) {
        if (slot < g.first || slot > g.last) continue;
        // Layout 1, slot 16: the group starts at 15, so the offset is 1, which means column 1
        // (44.7, rounded to 45) and row 0 (368), with side 38.
        const int offset = slot - g.first;
        return {{rounded(g.columnX[static_cast<std::size_t>(offset % g.perRow)]),
                 g.rowY[static_cast<std::size_t>(offset / g.perRow)]},
                g.side};
    }
    return {};
}

TEST(Layouts, EverySlotOriginAndSideOfEveryLayout)
{
    for (int layout = 1; layout <= 4; ++layout)
        for (int slot = 0; slot < kMaxSlots; ++slot) {
            SCOPED_TRACE(::testing::Message() << "layout " << layout << " slot " << slot);
            const Slot expected = expectedSlot(layout, slot);
            EXPECT_EQ(slotOrigin(layout, slot), expected.origin);
            // Must be an ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(rowGroup(layout, slot), nullptr);
            EXPECT_EQ(rowGroup(layout, slot)->side, expected.side);
        }
}

TEST(Layouts, FractionalOriginsRoundToTheNearestPixelHalvesUp)
{
    const struct {
        int layout, slot;
        Point origin;
    } cases[] = {
        {1, 16, {45, 368}},                                              // 44.7
        {1, 19, {167, 368}},                                             // 166.8
        {1, 20, {208, 368}},                                             // 207.5
        {1, 24, {370, 368}},                                             // 370.3
        {1, 23, {330, 368}},                                             // 329.6
        {2, 5, {141, 411}},                                              // 140.5
        {2, 8, {141, 545}},   {2, 59, {370, 1311}}, {3, 17, {289, 46}},  // 288.9
        {4, 99, {332, 1562}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotOrigin(c.layout, c.slot), c.origin) << "layout " << c.layout << " slot " << c.slot;
    // wholePixel takes tenths of a pixel: 1405 is 140.5 and goes up, 1404 is 140.4 and goes down.
    EXPECT_EQ(wholePixel(1405), 141);
    EXPECT_EQ(wholePixel(1404), 140);
}

// At a larger scale the rounding rule applies to the scaled tenths, not to the rounded pixel.
TEST(Layouts, ScaledOriginsAndSides)
{
    struct Case {
        int layout, slot, scale;
        Point origin;
        int side;
    };
    // Scaling an already rounded origin would give other numbers: slot 16 of layout 1 would land
    // at 45 * 2 = 90 instead of 89, and slot 5 of layout 2 at 141 * 3 = 423 instead of 422.
    const Case cases[] = {
        {1, 16, 2, {89, 736}, 76},     // 89.4
        {1, 16, 3, {134, 1104}, 114},  // 134.1
        {2, 5, 2, {281, 822}, 260},    // 281.0
        {2, 5, 3, {422, 1233}, 390},   // 421.5
        {1, 0, 3, {12, 12}, 600},     {4, 99, 2, {664, 3124}, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "layout " << c.layout << " slot " << c.slot << " scale " << c.scale);
        EXPECT_EQ(slotOrigin(c.layout, c.slot, c.scale), c.origin);
        EXPECT_EQ(slotSide(c.layout, c.slot, c.scale), c.side);
    }
    EXPECT_EQ(bodyHeight(2, 100, 3), 1521 * 3);
    // The scales just outside the valid range give a side of 0 and a height of -1.
    for (int scale : {0, kMaxScale + 1}) {
        EXPECT_EQ(slotSide(1, 0, scale), 0);
        EXPECT_EQ(bodyHeight(1, 10, scale), -1);
    }
}

TEST(Layouts, BodyHeights)
{
    // One row for each layout, one column for each entry of kListSizes in its order. Layout 1 with
    // 10 people ends in the row at 210 with side 75, so 210 + 75 + 4 of margin makes 289.
    const int heights[4][4] = {
        {289, 411, 536, 746}, {679, 916, 1311, 1521}, {46, 130, 214, 424}, {165, 414, 824, 1644}};
    for (int layout = 1; layout <= 4; ++layout)
        for (std::size_t n = 0; n < kListSizes.size(); ++n)
            EXPECT_EQ(bodyHeight(layout, kListSizes[n]), heights[layout - 1][n]);
    // Unknown layouts and list sizes that are not offered answer -1, while slots outside the range
    // give a default Point or a null group.
    EXPECT_EQ(bodyHeight(0, 10), -1);
    EXPECT_EQ(bodyHeight(5, 10), -1);
    EXPECT_EQ(bodyHeight(1, 24), -1);
    EXPECT_EQ(slotOrigin(1, 100), Point{});
    EXPECT_EQ(rowGroup(1, -1), nullptr);
}

// With photos of the requested sides, the tiles of every list size lie inside
// the width and the body, never touch each other, and leave the bottom margin
// the design gives (4 px, 5 px for Tall Top 25, 7 px for Big from Top 25).
TEST(Layouts, TilesFitTheBodyWithoutTouching)
{
    const int bottomMargin[4][4] = {{4, 5, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 7, 7, 7}};
    for (int layout = 1; layout <= 4; ++layout)
        for (std::size_t n = 0; n < kListSizes.size(); ++n) {
            const int listSize = kListSizes[n];
            SCOPED_TRACE(::testing::Message() << "layout " << layout << " list " << listSize);
            const int body = bodyHeight(layout, listSize);
            int lowest = 0;
            for (int i = 0; i < listSize; ++i) {
                const Point a = slotOrigin(layout, i);
                const int side = rowGroup(layout, i)->side;
                EXPECT_GE(a.x, 4);
                EXPECT_GE(a.y, 4);
                EXPECT_LE(a.x + side, kCanvasWidth - 2);
                // The bottom edge is exclusive, the first row below the tile, so subtracting it
                // from the body height yields the margin directly.
                lowest = std::max(lowest, a.y + side);
                // Being apart is symmetric, so comparing with the earlier slots covers each pair
                // once.
                for (int j = 0; j < i; ++j) {
                    const Point b = slotOrigin(layout, j);
                    const int other = rowGroup(layout, j)->side;
                    // at least one empty pixel between any two tiles
                    const bool apart = a.x >= b.x + other + 1 || b.x >= a.x + side + 1 || a.y >= b.y + other + 1 ||
                                       b.y >= a.y + side + 1;
                    EXPECT_TRUE(apart) << "slots " << j << " and " << i;
                }
            }
            EXPECT_EQ(body - lowest, bottomMargin[layout - 1][n]);
        }
}

}  // namespace
}  // namespace vantor::collage
