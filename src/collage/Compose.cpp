#include "collage/Compose.h"

#include "collage/Filters.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage {

struct Compositor::Filters : FilterSet {};

Image placeholderTile() { return Image::filled(1, 1, true, 0x00000000u); }

Image failureTile() { return Image::filled(38, 38, true, 0x00FFFFFFu); }

Compositor::Compositor(ArtCatalog art)
    : art_(std::move(art)), filters_(std::make_unique<Filters>()), placeholder_(placeholderTile())
{
}

Compositor::~Compositor() = default;

Filter* Compositor::filter(std::string_view name) { return filters_->find(name); }

Build Compositor::compose(std::span<const Image> photos, int style, int layout, int listSize)
{
    return make(photos, style, layout, listSize, true);
}

Build Compositor::composeUnfiltered(std::span<const Image> photos, int style, int layout, int listSize)
{
    return make(photos, style, layout, listSize, false);
}

Build Compositor::make(std::span<const Image> photos, int style, int layout, int listSize, bool runFilters)
{
    const Style* row = styleTable(style);
    const int body = bodyHeight(layout, listSize);
    if (row == nullptr || body < 0)
        return {};

    Build build;
    build.headerSize = row->headerSize;
    build.footerSize = row->footerSize;
    build.canvas = Image::filled(kCanvasWidth, body + row->headerSize + row->footerSize, false, row->background);
    auto findArt = [&](const ArtRef& ref) {
        if (ref.none())
            return Image{};
        const auto it = art_.find(ref.nameFor(listSize));
        return it == art_.end() ? Image{} : it->second;
    };
    build.theHeader = findArt(row->header);
    build.theFooter = findArt(row->footer);

    // Every parameter a style lists is set before its filters run, so no value
    // left by an earlier build can show.
    std::vector<Filter*> filters;
    filters.reserve(row->filters.size());
    for (const FilterStep& step : row->filters) {
        Filter* f = filters_->find(step.filter);
        if (f == nullptr)
            continue;  // the style table names only the four filters (tested)
        for (const FilterSetting& setting : step.settings)
            f->set(setting.parameter, setting.components());
        filters.push_back(f);
        build.imageFilters.emplace_back(step.filter);
    }

    Image& canvas = build.canvas;
    canvas.copyFrom(build.theHeader, 0, 0);
    for (int i = 0; i < listSize; ++i) {
        const Point origin = slotOrigin(layout, i);
        const Image& tile = static_cast<std::size_t>(i) < photos.size() ? photos[static_cast<std::size_t>(i)] : placeholder_;
        canvas.copyFrom(tile, origin.x, row->headerSize + origin.y);
    }
    canvas.copyFrom(build.theFooter, 0, body + row->headerSize);
    if (runFilters)
        for (Filter* f : filters)
            f->apply(canvas);
    return build;
}

}  // namespace vantor::collage
