#pragma once
// The compose entry: the photos of a run, a style, a layout and a list size in,
// the finished canvas out. The frame around it (closing the message window,
// showing the canvas, ending the run) belongs to the app's `buildIt`.
//
// A build draws, in this order and without blending: the canvas filled with
// the style's background, the header art at (0, 0), tiles 0 to listSize - 1 at
// their slot origins (y below the header band), the footer art at the top of
// the footer band, then the style's filters over the whole canvas.
//
// Every tile stays inside its slot. A photo of its slot's size is copied as it
// is; a photo of any other size (asked for under another layout, or from a
// photo service that ignores the size asked) is scaled to the slot by area
// averaging. The two marker tiles, the placeholder and the failure tile, are
// fully transparent and never larger than a slot: they are copied as they are.

#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collage/Image.h"

namespace vantor::collage {

class Filter;
struct ArtRef;

// The header and footer art by catalogue name and scale (`artKey`: "header10", "footer1",
// "header10@2x", "thinfoot@3x", ...).
using ArtCatalog = std::map<std::string, Image, std::less<>>;

// Gives one picture of the catalogue by name as drawn for a scale (a null image where there is
// none): a build asks for its style's two pictures at its scale when it first needs them, instead
// of the whole catalogue being decoded before the first build.
using ArtSource = std::function<Image(std::string_view name, int scale)>;

// One composition and what the frame records of it.
struct Build {
    Image canvas;                           // kCanvasWidth times the scale wide, opaque
    double headerSize = 0;                  // height of the header band (scaled)
    double footerSize = 0;                  // height of the footer band (scaled)
    Image theHeader;                        // null where the style has no header art
    Image theFooter;                        // null where the style has no footer art
    std::vector<std::string> imageFilters;  // names of the filters applied, in order
};

// The canvas of a build of `style` in `layout` at `listSize` and `scale`: 0 x 0 for arguments out
// of range.
struct CanvasSize {
    int width = 0;
    int height = 0;
};
CanvasSize canvasSize(int style, int layout, int listSize, int scale = 1);

// A 1 x 1 fully transparent black image: what `buildIt` stores for a slot without a person.
Image placeholderTile();

// A 38 x 38 image of fully transparent white: what the downloader stores for a photo that failed.
Image failureTile();

// `source` resampled to width x height by area averaging: each new pixel is the mean of the
// source area it covers, weighted by coverage, with colours weighted by their alpha.
Image areaScaled(const Image& source, int width, int height);

// Owns the art and the four long-lived filters (`con`, `sep`, `outline`, `bal`),
// whose parameter values persist between builds.
class Compositor {
public:
    explicit Compositor(ArtCatalog art = {});
    // The art asked of `source` as builds need it, each picture once.
    explicit Compositor(ArtSource source);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // A style and a layout by number (their tables, collage/Styles.cpp and collage/Layouts.cpp);
    // listSize one of kListSizes; scale 1 to kMaxScale: every length of the tables (the canvas
    // width, the bands, the slots and their origins) times `scale`, the art the pictures drawn for
    // that scale (a catalogue without them has its scale 1 pictures enlarged by area averaging).
    // `photos` normally holds at least `listSize` entries (buildIt fills it to
    // 100); a missing index is drawn as a placeholder tile. Out-of-range
    // arguments give a Build with a null canvas.
    Build compose(std::span<const Image> photos, int style, int layout, int listSize, int scale = 1);

    // The four layout builders by name. Each is the one table-driven build above with its
    // layout's table (collage/Layouts.cpp): the layouts differ only in their data.
    Build buildTall(std::span<const Image> photos, int style, int listSize);   // layout 1
    Build buildShow(std::span<const Image> photos, int style, int listSize);   // layout 2, Showcase
    Build buildSmall(std::span<const Image> photos, int style, int listSize);  // layout 3
    Build buildBig(std::span<const Image> photos, int style, int listSize);    // layout 4

    // The same build without its last step: the filters are set and recorded
    // in `imageFilters` but not run (for measuring the drawing alone).
    Build composeUnfiltered(std::span<const Image> photos, int style, int layout, int listSize, int scale = 1);

    // Makes the canvas of a build of `style` in `layout` at `listSize` and `scale` now, filled with
    // its background, for the next build of that size and background to take instead of making
    // its own: a caller with idle time (waiting on the keychain) spares the build the fill of up
    // to 30 MB. Held until a build takes it or another is prepared.
    void prepareCanvas(int style, int layout, int listSize, int scale = 1);

    const ArtCatalog& art() const { return art_; }  // the pictures decoded so far, by artKey

    // Where the canvases' pixels come from (the heap unless set); it must outlive every canvas.
    void setCanvasMemory(std::pmr::memory_resource* memory)
    {
        canvasMemory_ = memory ? memory : std::pmr::new_delete_resource();
    }

    // One of the four filters by name, or nullptr.
    Filter* filter(std::string_view name);

private:
    Build make(std::span<const Image> photos, int style, int layout, int listSize, int scale, bool runFilters);
    Image artFor(const ArtRef& ref, int listSize, int scale = 1);

    ArtCatalog art_;
    ArtSource source_;
    struct Filters;
    std::unique_ptr<Filters> filters_;
    Image placeholder_;
    std::pmr::memory_resource* canvasMemory_ = std::pmr::new_delete_resource();
    Image prepared_;  // a canvas no build has taken yet, filled with preparedBackground_
    Pixel preparedBackground_ = 0;
};

}  // namespace vantor::collage
