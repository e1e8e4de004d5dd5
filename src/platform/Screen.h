#pragma once
// The screen's named controls ("top10", "tipHeader", "moreGroup", "theImage", ...)
// and its named effects ("tipIn", "tipOut", "moreIn", ...).
#include <string>
#include <string_view>

#include "collage/Image.h"

namespace vantor::platform {

struct Size {
    int width = 0;
    int height = 0;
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
    // A raster capture of a control as it is drawn now (for the gallery).
    virtual collage::Image capture(std::string_view control) = 0;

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
