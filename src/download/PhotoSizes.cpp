#include "download/PhotoSizes.h"

namespace vantor::download {
namespace {

// One row of the size table: photos from `first` on (until the next row of the layout) at `side`.
struct SizeRow {
    int layout;
    int first;
    int side;
};

constexpr SizeRow kSizes[] = {
    {1, 0, 200}, {1, 1, 98}, {1, 5, 75}, {1, 15, 38},   // Tall
    {2, 0, 200}, {2, 4, 130}, {2, 10, 75}, {2, 50, 38},  // Showcase
    {3, 0, 38},                                          // Small
    {4, 0, 75},                                          // Big
};

}  // namespace

int photoSide(int layout, int index)
{
    int side = 38;
    for (const SizeRow& row : kSizes) {
        if (row.layout == layout && index >= row.first) side = row.side;
    }
    return side;
}

std::string sizeSuffix(int layout, int index)
{
    return "?sz=" + std::to_string(photoSide(layout, index));
}

}  // namespace vantor::download
