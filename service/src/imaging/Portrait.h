#pragma once
// Draws the demo people's portraits: an initials avatar in a colour of its own, lettered with
// the app's font (FreeType).
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "imaging/Imaging.h"

namespace vantor::service {

// Renders initials portraits at any size; safe to call from several threads.
class PortraitPainter {
public:
    explicit PortraitPainter(std::string_view fontData);
    ~PortraitPainter();
    PortraitPainter(const PortraitPainter&) = delete;
    PortraitPainter& operator=(const PortraitPainter&) = delete;

    // A size x size portrait; `hue` in degrees picks the colour.
    RgbImage paint(std::string_view initials, double hue, int size) const;

private:
    struct Font;
    std::unique_ptr<Font> font_;
    mutable std::mutex mutex_;  // a FreeType face is used by one thread at a time
};

// "Ada Lovelace" -> "AL", "Émile Zola" -> "ÉZ"; one word -> its first letter. UTF-8 in and out;
// ASCII letters are upper-cased.
std::string initialsOf(std::string_view displayName);

}  // namespace vantor::service
