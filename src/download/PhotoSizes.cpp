#include "download/PhotoSizes.h"

#include <algorithm>

#include "collage/Layouts.h"

namespace vantor::download {

int photoSide(int layout, int index, int scale)
{
    // The layout table says how large each slot is; the photo is asked for at exactly that size.
    const int side = collage::slotSide(layout, index, scale);
    return side > 0 ? side : collage::kSmallestSide * std::clamp(scale, 1, collage::kMaxScale);
}

std::string sizeSuffix(int layout, int index, int scale)
{
    return "?sz=" + std::to_string(photoSide(layout, index, scale));
}

}  // namespace vantor::download
