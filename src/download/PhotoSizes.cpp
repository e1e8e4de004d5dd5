#include "download/PhotoSizes.h"

#include "collage/Layouts.h"

namespace vantor::download {

int photoSide(int layout, int index)
{
    // The layout table says how large each slot is; the photo is asked for at exactly that size.
    const collage::RowGroup* group = collage::rowGroup(layout, index);
    return group == nullptr ? collage::kSmallestSide : group->side;
}

std::string sizeSuffix(int layout, int index)
{
    return "?sz=" + std::to_string(photoSide(layout, index));
}

}  // namespace vantor::download
