#include "app/Presentation.h"

#include "app/Choices.h"

#include "core/Controls.h"

namespace vantor::app {
namespace {

// From this width on (inclusive), these sizes; the widest row that applies wins.
struct FontRow {
    int fromWidth;
    FontSizes sizes;
};
constexpr FontRow kFontRows[] = {
    {0, {34, 30}},
    {900, {40, 36}},
    {1200, {50, 46}},
};

}  // namespace

FontSizes fontSizesFor(int width)
{
    FontSizes sizes = kFontRows[0].sizes;
    for (const FontRow& row : kFontRows) {
        if (width >= row.fromWidth) sizes = row.sizes;
    }
    return sizes;
}

void Presentation::fontResize()
{
    const FontSizes sizes = fontSizesFor(c_.platform.screen.stageSize().width);
    for (const std::string& control : fontSizedControls()) {
        c_.platform.screen.setFontSize(control, control == "tipHeader" ? sizes.tipHeader : sizes.others);
    }
}

}  // namespace vantor::app
