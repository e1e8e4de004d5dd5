// The start-up stages in the screen's order: the font sizes of `huh` are set before the
// application's creation complete shows the welcome message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"
#include "app/App.h"
#include "launch/StartUp.h"

namespace vantor::launch {
namespace {

// Records the order of the calls that tell the stages apart.
class OrderScreen final : public platform::Screen {
public:
    void setText(std::string_view control, std::string_view) override
    {
        calls.push_back("text " + std::string(control));
    }
    void setTextColor(std::string_view, std::string_view) override {}
    void setBackgroundColor(std::string_view, std::string_view) override {}
    void setVisible(std::string_view, bool) override {}
    bool isVisible(std::string_view) const override { return false; }
    void setOpacity(std::string_view, double) override {}
    void setFontSize(std::string_view control, int) override { calls.push_back("font " + std::string(control)); }
    void setImage(std::string_view, const collage::Image&) override {}
    collage::Image capture(std::string_view) override { return {}; }
    platform::Size stageSize() const override { return {411, 731}; }
    std::vector<std::string> calls;
};

TEST(StartUp, HuhIsCreatedBeforeTheApplicationIsComplete)
{
    fakes::FakePlatform f;
    OrderScreen screen;
    platform::Platform ports{f.loop,    screen,       f.effects, f.settings, f.secrets, f.http, f.images,     f.signIn,
                             f.gallery, f.shareSheet, f.rating,  f.browser,  f.random,  f.runs, f.refreshLock};
    core::AppConfig config;
    app::App app(ports, config, app::ComposeFunction([](auto, int, int, int, int) { return collage::Build{}; }));
    bool done = false;
    postStartUpStages(f.loop, app, [&] { done = true; });
    EXPECT_TRUE(screen.calls.empty());  // stages are events, not calls
    f.loop.runAll();
    EXPECT_TRUE(done);
    const auto font = std::find(screen.calls.begin(), screen.calls.end(), "font tipHeader");
    const auto welcome = std::find(screen.calls.begin(), screen.calls.end(), "text tipHeader");
    ASSERT_NE(font, screen.calls.end());
    ASSERT_NE(welcome, screen.calls.end());
    EXPECT_LT(font, welcome);
}

}  // namespace
}  // namespace vantor::launch
