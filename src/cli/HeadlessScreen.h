#pragma once
// The screen and its effects without a display: controls keep their state in
// memory and effects end at once.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "platform/Screen.h"

namespace vantor::cli {

// Named controls held in memory; the collage view keeps the last canvas shown.
class HeadlessScreen final : public platform::Screen {
public:
    struct Control {
        std::string text;
        std::string textColor;
        std::string backgroundColor;
        bool visible = true;
        double opacity = 1.0;
        int fontSize = 0;
        collage::Image image;
    };

    void setText(std::string_view control, std::string_view text) override;
    void setTextColor(std::string_view control, std::string_view colour) override;
    void setBackgroundColor(std::string_view control, std::string_view colour) override;
    void setVisible(std::string_view control, bool visible) override;
    bool isVisible(std::string_view control) const override;
    void setOpacity(std::string_view control, double opacity) override;
    void setFontSize(std::string_view control, int size) override;
    void setImage(std::string_view control, const collage::Image& image) override;
    collage::Image capture(std::string_view control) override;
    platform::Size stageSize() const override;

    const Control& control(std::string_view name) const;

private:
    Control& at(std::string_view name);
    std::map<std::string, Control, std::less<>> controls_;
};

// Effects that start and end at once, each notice posted as its own event.
class HeadlessEffects final : public platform::Effects {
public:
    explicit HeadlessEffects(platform::EventLoop& loop) : loop_(loop) {}

    // Told when an effect is asked to play, before its start notice.
    std::function<void(std::string_view effect)> onPlay;

    void setListener(platform::EffectListener* listener) override { listener_ = listener; }
    void play(std::string_view effect) override;

private:
    platform::EventLoop& loop_;
    platform::EffectListener* listener_ = nullptr;
};

}  // namespace vantor::cli
