/*
 * Builds a collage canvas: it fills the background, copies in the header art, the photo tiles and
 * the footer art, then runs the style's filters over the result. The public build calls all end in
 * make, which takes its measures from the style and layout tables and sends tiles of the wrong
 * size through areaScaled. prepareCanvas can do the fill ahead of time, and make takes that canvas
 * only if size and background match. Art obtained from the source, filter parameters and the
 * prepared canvas stay in the Compositor between calls, so even a build changes its state.
 */
#include "collage/Compose.h"

#include <algorithm>
#include <cmath>

#include "collage/Assets.h"
#include "collage/Filters.h"
#include "collage/Layouts.h"
#include "collage/Styles.h"

namespace vantor::collage {

struct Compositor::Filters : FilterSet {};

namespace {

// The source pixels one destination pixel covers along an axis, with their shares.
struct Cover {
    // shares[k] belongs to source pixel first + k.
    int first = 0;
    std::vector<double> shares;  // sum to 1
};

// Needs to > 0. From 3 pixels to 2 the step is 1.5: the first takes pixels 0 and 1 with shares 2/3
// and 1/3, the second pixels 1 and 2 with 1/3 and 2/3. When enlarging, a destination pixel that
// lies inside one source pixel gets a single share of 1.
std::vector<Cover> covers(int from, int to)
{
    std::vector<Cover> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int d = 0; d < to; ++d) {
        const double lo = d * step;
        const double hi = (d + 1) * step;
        Cover& c = out[static_cast<std::size_t>(d)];
        c.first = static_cast<int>(lo);
        // The last hi can round to just above from; the test on s keeps the index inside the
        // source.
        for (int s = c.first; s < from && s < hi; ++s) {
            const double share = (std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s))) / step;
            if (share > 0) c.shares.push_back(share);
        }
    }
    return out;
}

// Alpha and alpha-weighted colour, so that transparent pixels lend no colour to their neighbours.
struct Weighted {
    double a = 0, r = 0, g = 0, b = 0;
};

// Without alpha the top byte is ignored and every pixel weighs 255.
Weighted weighted(Pixel p, bool hasAlpha)
{
    const double a = hasAlpha ? static_cast<double>(p >> 24) : 255.0;
    return {a, a * ((p >> 16) & 0xFF), a * ((p >> 8) & 0xFF), a * (p & 0xFF)};
}

// Dividing by the summed alpha undoes the weighting, and zero alpha returns early because there is
// nothing to divide by. Opaque red and a transparent pixel in equal shares give a = 127.5 and r =
// 32512.5, hence alpha 128 and red 255: half transparent, but not darkened.
Pixel pixelOf(const Weighted& w)
{
    auto byte = [](double v) { return static_cast<Pixel>(std::clamp(std::lround(v), 0L, 255L)); };
    if (w.a <= 0) return 0;
    return byte(w.a) << 24 | byte(w.r / w.a) << 16 | byte(w.g / w.a) << 8 | byte(w.b / w.a);
}

// The placeholder and the failure tile: fully transparent markers that fit their slot.
bool isMarker(const Image& tile, int side)
{
    // The cheap tests come first, so opaque or oversized tiles are never scanned.
    if (tile.width() > side || tile.height() > side || !tile.hasAlpha()) return false;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            if ((tile.pixel(x, y) >> 24) != 0) return false;
    return true;
}

}  // namespace

// Averages along one axis at a time, which works because a pixel's share of an area is its share
// across times its share down. The sums between the passes stay unrounded doubles, so rounding
// happens once, in pixelOf.
Image areaScaled(const Image& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0) return {};
    const std::vector<Cover> across = covers(source.width(), width);
    const std::vector<Cover> down = covers(source.height(), height);
    // Rows first: each source row averaged to `width` columns.
    std::vector<Weighted> rows(static_cast<std::size_t>(source.height()) * static_cast<std::size_t>(width));
    for (int y = 0; y < source.height(); ++y) {
        const Pixel* in = source.row(y);
        for (int x = 0; x < width; ++x) {
            const Cover& c = across[static_cast<std::size_t>(x)];
            Weighted sum;
            for (std::size_t k = 0; k < c.shares.size(); ++k) {
                const Weighted w = weighted(in[c.first + static_cast<int>(k)], source.hasAlpha());
                sum.a += w.a * c.shares[k];
                sum.r += w.r * c.shares[k];
                sum.g += w.g * c.shares[k];
                sum.b += w.b * c.shares[k];
            }
            rows[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = sum;
        }
    }
    Image out = Image::filled(width, height, source.hasAlpha(), 0);
    for (int y = 0; y < height; ++y) {
        const Cover& c = down[static_cast<std::size_t>(y)];
        Pixel* line = out.row(y);
        for (int x = 0; x < width; ++x) {
            Weighted sum;
            for (std::size_t k = 0; k < c.shares.size(); ++k) {
                const Weighted& w =
                    rows[static_cast<std::size_t>(c.first + static_cast<int>(k)) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)];
                sum.a += w.a * c.shares[k];
                sum.r += w.r * c.shares[k];
                sum.g += w.g * c.shares[k];
                sum.b += w.b * c.shares[k];
            }
            const Pixel p = pixelOf(sum);
            line[x] = source.hasAlpha() ? p : (p | 0xFF000000u);
        }
    }
    return out;
}

Image placeholderTile()
{
    return Image::filled(1, 1, true, 0x00000000u);
}

Image failureTile()
{
    // Its colour sets it apart from the placeholder, though isMarker looks at alpha alone. In a
    // slot under 38 pixels it is scaled like a photo and comes out as all zeros.
    return Image::filled(38, 38, true, 0x00FFFFFFu);
}

Compositor::Compositor(ArtCatalog art)
    : art_(std::move(art)), filters_(std::make_unique<Filters>()), placeholder_(placeholderTile())
{
}

Compositor::Compositor(ArtSource source) : Compositor(ArtCatalog{})
{
    source_ = std::move(source);
}

// Defaulted here, where Filters is a complete type, as destroying the object behind filters_
// requires.
Compositor::~Compositor() = default;

Filter* Compositor::filter(std::string_view name)
{
    return filters_->find(name);
}

Build Compositor::compose(std::span<const Image> photos, int style, int layout, int listSize, int scale)
{
    return make(photos, style, layout, listSize, scale, true);
}

// The four named builds differ only in the layout number and leave scale at its default.
Build Compositor::buildTall(std::span<const Image> photos, int style, int listSize)
{
    return compose(photos, style, 1, listSize);
}

Build Compositor::buildShow(std::span<const Image> photos, int style, int listSize)
{
    return compose(photos, style, 2, listSize);
}

Build Compositor::buildSmall(std::span<const Image> photos, int style, int listSize)
{
    return compose(photos, style, 3, listSize);
}

Build Compositor::buildBig(std::span<const Image> photos, int style, int listSize)
{
    return compose(photos, style, 4, listSize);
}

// The style's filter parameters are still set and the filters still listed in the Build; only
// their run over the canvas is skipped.
Build Compositor::composeUnfiltered(std::span<const Image> photos, int style, int layout, int listSize, int scale)
{
    return make(photos, style, layout, listSize, scale, false);
}

// Looks in the catalogue first, then asks the source, then falls back to scale 1, where the
// recursion ends. An enlarged picture is not stored, so that work is repeated on each call.
Image Compositor::artFor(const ArtRef& ref, int listSize, int scale)
{
    if (ref.none()) return Image{};
    const std::string name = ref.nameFor(listSize);
    const std::string key = artKey(name, scale);
    auto it = art_.find(key);
    if (it == art_.end() && source_)
        it = art_.emplace(key, source_(name, scale)).first;  // kept, null or not: asked once
    if (it != art_.end() && !it->second.isNull()) return it->second;
    if (scale == 1) return Image{};
    // No picture drawn for this scale: the scale 1 picture enlarged to the bands.
    Image one = artFor(ref, listSize, 1);
    if (one.isNull()) return one;
    return areaScaled(one, one.width() * scale, one.height() * scale);
}

// Must agree with the sizes make computes, or a prepared canvas is never used. bodyHeight already
// takes the scale, so only the header and footer are multiplied here. An unknown style or a
// negative body height gives an empty size.
CanvasSize canvasSize(int style, int layout, int listSize, int scale)
{
    const Style* row = styleTable(style);
    const int body = bodyHeight(layout, listSize, scale);
    if (row == nullptr || body < 0) return {};
    return {kCanvasWidth * scale, body + (row->headerSize + row->footerSize) * scale};
}

void Compositor::prepareCanvas(int style, int layout, int listSize, int scale)
{
    // Cleared first, so a request without a valid size leaves no older canvas behind.
    prepared_ = {};
    const CanvasSize size = canvasSize(style, layout, listSize, scale);
    if (size.width == 0) return;
    // The row exists here: canvasSize returns an empty size when the style has none.
    const Pixel background = styleTable(style)->background;
    prepared_ = Image::filled(size.width, size.height, false, background, *canvasMemory_);
    preparedBackground_ = background;
}

Build Compositor::make(std::span<const Image> photos, int style, int layout, int listSize, int scale, bool runFilters)
{
    const Style* row = styleTable(style);
    const int body = bodyHeight(layout, listSize, scale);
    if (row == nullptr || body < 0) return {};
    const int headerSize = row->headerSize * scale;
    const int footerSize = row->footerSize * scale;

    Build build;
    build.headerSize = headerSize;
    build.footerSize = footerSize;
    const int width = kCanvasWidth * scale;
    const int height = body + headerSize + footerSize;
    // The style itself is not compared: another one with the same size and background can use the
    // canvas too.
    if (!prepared_.isNull() && prepared_.width() == width && prepared_.height() == height &&
        preparedBackground_ == row->background) {
        build.canvas = std::move(prepared_);  // untouched since it was filled: taken once
        prepared_ = {};
    } else {
        build.canvas = Image::filled(width, height, false, row->background, *canvasMemory_);
    }
    build.theHeader = artFor(row->header, listSize, scale);
    build.theFooter = artFor(row->footer, listSize, scale);

    // Every parameter a style lists is set before its filters run, so no value
    // left by an earlier build can show.
    std::vector<Filter*> filters;
    filters.reserve(row->filters.size());
    for (const FilterStep& step : row->filters) {
        Filter* f = filters_->find(step.filter);
        if (f == nullptr) continue;  // the style table names only the four filters (tested)
        for (const FilterSetting& setting : step.settings) f->set(setting.parameter, setting.components());
        filters.push_back(f);
        build.imageFilters.emplace_back(step.filter);
    }

    Image& canvas = build.canvas;
    canvas.copyFrom(build.theHeader, 0, 0);
    // Slots beyond the photos get the placeholder, and photos beyond listSize are ignored.
    for (int i = 0; i < listSize; ++i) {
        const Point origin = slotOrigin(layout, i, scale);
        const int side = slotSide(layout, i, scale);
        const Image& tile =
            static_cast<std::size_t>(i) < photos.size() ? photos[static_cast<std::size_t>(i)] : placeholder_;
        // Markers are copied at their own size. Other tiles are stretched to the square slot
        // without keeping their proportions: 300 x 200 in a slot of 100 becomes 100 x 100.
        const bool fits = (tile.width() == side && tile.height() == side) || isMarker(tile, side);
        canvas.copyFrom(fits ? tile : areaScaled(tile, side, side), origin.x, headerSize + origin.y);
    }
    canvas.copyFrom(build.theFooter, 0, body + headerSize);
    // Filters come last, in the style's order, so they also act on the header and footer art.
    if (runFilters)
        for (Filter* f : filters) f->apply(canvas);
    return build;
}

}  // namespace vantor::collage
