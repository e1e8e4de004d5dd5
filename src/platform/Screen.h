#pragma once
// The screen's named controls ("top10", "tipHeader", "moreGroup", "theImage", ...)
// and its named effects ("tipIn", "tipOut", "moreIn", ...).
#include <span>
#include <string>
#include <string_view>

#include "collage/Image.h"

namespace vantor::platform {

struct Size {
    int width = 0;
    int height = 0;
};

// One place of the collage on screen, in collage pixels from its top-left corner: what a
// pointer, a tap, the keyboard and a screen reader find there.
struct Tile {
    enum class Kind { Person, Failed, Empty };  // Failed: a person whose photo could not be loaded
    Kind kind = Kind::Empty;
    int place = 0;  // 1 for the first
    int x = 0;
    int y = 0;
    int side = 0;
    std::string id;      // the person's profile identifier; empty for an empty place
    std::string label;   // what the tile is: "7. Ada Lovelace"
    std::string action;  // its context action, "Hide Ada Lovelace"; empty: none
};

// One line of a list the screen shows (the hidden people): what it stands for and its text.
struct ListLine {
    std::string id;
    std::string text;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual void setText(std::string_view control, std::string_view text) = 0;
    virtual void setTextColor(std::string_view control, std::string_view colour) = 0;        // "#RRGGBB"
    virtual void setBackgroundColor(std::string_view control, std::string_view colour) = 0;  // "#RRGGBB"
    virtual void setVisible(std::string_view control, bool visible) = 0;
    virtual bool isVisible(std::string_view control) const = 0;
    virtual void setOpacity(std::string_view control, double opacity) = 0;
    virtual void setFontSize(std::string_view control, int size) = 0;

    // The collage view; a null image clears it.
    virtual void setImage(std::string_view control, const collage::Image& image) = 0;
    // The places of the collage the view shows now; none while it is cleared. A screen without
    // pointer or reader (the command line's) has no use for them.
    virtual void setTiles(std::string_view control, std::span<const Tile> tiles)
    {
        (void)control;
        (void)tiles;
    }
    // The lines of a list control.
    virtual void setLines(std::string_view control, std::span<const ListLine> lines)
    {
        (void)control;
        (void)lines;
    }

    // A raster capture of a control as it is drawn now (for the gallery).
    virtual collage::Image capture(std::string_view control) = 0;

    // The scale a saved or shared collage has unless the user chose one (1 to 3), where this
    // screen offers the choice; 0: it does not (the command line's, whose collage is 1x).
    virtual int preferredScale() const { return 0; }

    // The whole stage, and the width of the content group `huh`, in units of the reference density.
    virtual Size stageSize() const = 0;
};

// Receives the start and end notices of effects, each as its own event.
class EffectListener {
public:
    virtual ~EffectListener() = default;
    virtual void effectStarted(std::string_view effect) = 0;
    virtual void effectEnded(std::string_view effect) = 0;
};

class Effects {
public:
    virtual ~Effects() = default;
    virtual void setListener(EffectListener* listener) = 0;
    // Plays (or restarts) the named effect; its start and end come back later as events.
    virtual void play(std::string_view effect) = 0;
};

}  // namespace vantor::platform
