#pragma once
// The compose entry: the photos of a run, a style, a layout and a list size in,
// the finished canvas out. The frame around it (closing the message window,
// showing the canvas, ending the run) belongs to the app's `buildIt`.

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "collage/Image.h"

namespace vantor::collage {

class Filter;

// The header and footer art by catalogue name ("header10", "footer1", "thinfoot", ...).
using ArtCatalog = std::map<std::string, Image, std::less<>>;

// One composition and what the frame records of it.
struct Build {
    Image canvas;                           // 411 wide, opaque
    double headerSize = 0;                  // height of the header band
    double footerSize = 0;                  // height of the footer band
    Image theHeader;                        // null where the style has no header art
    Image theFooter;                        // null where the style has no footer art
    std::vector<std::string> imageFilters;  // names of the filters applied, in order
};

// Owns the art and the four long-lived filters (`con`, `sep`, `outline`, `bal`),
// whose parameter values persist between builds.
class Compositor {
public:
    explicit Compositor(ArtCatalog art = {});
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // `photos` holds at least `listSize` entries (buildIt fills it to 100).
    // style 1..11, layout 1 Tall, 2 Showcase, 3 Small, 4 Big; listSize 10, 25, 50 or 100.
    Build compose(std::span<const Image> photos, int style, int layout, int listSize);

    const ArtCatalog& art() const { return art_; }

private:
    ArtCatalog art_;
    struct Filters;
    std::unique_ptr<Filters> filters_;
};

}  // namespace vantor::collage
