#pragma once
// The application object: owns the App state, the four lists, the compositor and one
// component per subsystem, and offers every handler of the screen by name, plus a
// generic dispatch by control name for a UI that forwards raw input events.
//
// Everything runs on one event thread. A handler runs to completion; a request through a
// port returns at once and its answer arrives later as its own event.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/AppConfig.h"
#include "core/AppState.h"
#include "collage/Compose.h"
#include "platform/Platform.h"

namespace vantor::app {

// What `buildIt` hands the photos to: photos (at least listSize entries), a style and a layout
// by number, a list size and a scale (1 to collage::kMaxScale) in; the build out.
using ComposeFunction = std::function<collage::Build(std::span<const collage::Image> photos, int style, int layout,
                                                     int listSize, int scale)>;

// The one application object of Vantor+.
class App final : public platform::EffectListener {
public:
    // The construction stage. Call core::validateConfig (core/Config.h) first: App trusts its config.
    // The App registers itself as the effects' listener and unregisters when destroyed, so
    // keep one App at a time on a set of ports.
    App(platform::Platform& platform, core::AppConfig config, collage::ArtCatalog art);
    // The same composing with `compositor`, which the caller may keep (to prepare the art ahead).
    App(platform::Platform& platform, core::AppConfig config, std::shared_ptr<collage::Compositor> compositor);
    // The same with a compose entry of the caller's (tests record what is composed).
    App(platform::Platform& platform, core::AppConfig config, ComposeFunction compose);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- Start-up stages and the container `huh` ----
    // `application1` is the application itself: its stages and its click, in the order the
    // runtime runs them: initialize, then `huh` created, then creation complete.
    void application1_initializeHandler();
    void application1_creationCompleteHandler();
    // `huh` is the content group that holds every control; its width sets the font sizes.
    void huh_creationCompleteHandler();
    void huh_resizeHandler();  // reads the new width from Screen::stageSize()
    void fontResize();

    // ---- Generic dispatch by control name, driven by the event-wiring table ----
    // Each returns true when the control has a handler for that event.
    bool press(std::string_view control);    // mouse down
    bool release(std::string_view control);  // mouse up over the control
    // Runs the control's click handler (if any), then application1_clickHandler: every click
    // in the app reaches the application last. Pass "" for a click on empty space.
    bool click(std::string_view control);
    // A double click; the UI delivers the two single clicks through click() as well.
    bool doubleClick(std::string_view control);

    // Effect start and end notices ("tipIn", "moreOut", ...), each as its own event.
    void effectStarted(std::string_view effect) override;
    void effectEnded(std::string_view effect) override;

    // ---- The application-wide click rule ----
    void application1_clickHandler();

    // ---- Run control ----
    void listPressed(int size);  // 10, 25, 50 or 100
    void top10_clickHandler() { listPressed(10); }
    void top25_clickHandler() { listPressed(25); }
    void top50_clickHandler() { listPressed(50); }
    void top100_clickHandler() { listPressed(100); }
    void doMagic();
    void tipWindow_doubleClickHandler();  // the cancel
    // The front end read the provider's people again and they changed (see core::Run).
    void peopleSourceChanged();

    // ---- Message window ----
    void tipWindow_clickHandler();
    void tipIn_effectStartHandler();
    void tipOut_effectEndHandler();

    // ---- Panels ----
    void moreButton_clickHandler();
    void styleButton_clickHandler();
    void gridButton_clickHandler();
    void moreIn_effectStartHandler();
    void moreOut_effectEndHandler();
    void styleIn_effectStartHandler();
    void styleOut_effectEndHandler();
    void gridIn_effectStartHandler();
    void gridOut_effectEndHandler();
    void tagIn_effectStartHandler();
    void tagOut_effectEndHandler();

    // ---- Press feedback ----
    void resetAll();
    void listMouseDown(int size);
    void listMouseUp(int size);
    void buttonMouseDown(std::string_view control);  // "moreButton", "saveButton", ...
    void buttonMouseUp(std::string_view control);
    void top10_mouseDownHandler() { listMouseDown(10); }
    void top25_mouseDownHandler() { listMouseDown(25); }
    void top50_mouseDownHandler() { listMouseDown(50); }
    void top100_mouseDownHandler() { listMouseDown(100); }
    void top10_mouseUpHandler() { listMouseUp(10); }
    void top25_mouseUpHandler() { listMouseUp(25); }
    void top50_mouseUpHandler() { listMouseUp(50); }
    void top100_mouseUpHandler() { listMouseUp(100); }
    void moreButton_mouseDownHandler() { buttonMouseDown("moreButton"); }
    void styleButton_mouseDownHandler() { buttonMouseDown("styleButton"); }
    void gridButton_mouseDownHandler() { buttonMouseDown("gridButton"); }
    void saveButton_mouseDownHandler() { buttonMouseDown("saveButton"); }
    void shareButton_mouseDownHandler() { buttonMouseDown("shareButton"); }
    void aboutButton_mouseDownHandler() { buttonMouseDown("aboutButton"); }
    void appButton_mouseDownHandler() { buttonMouseDown("appButton"); }
    void rateButton_mouseDownHandler() { buttonMouseDown("rateButton"); }
    void signButton_mouseDownHandler() { buttonMouseDown("signButton"); }
    void tipsButton_mouseDownHandler() { buttonMouseDown("tipsButton"); }
    void hiddenButton_mouseDownHandler() { buttonMouseDown("hiddenButton"); }
    void moreButton_mouseUpHandler() { buttonMouseUp("moreButton"); }
    void styleButton_mouseUpHandler() { buttonMouseUp("styleButton"); }
    void gridButton_mouseUpHandler() { buttonMouseUp("gridButton"); }
    void saveButton_mouseUpHandler() { buttonMouseUp("saveButton"); }
    void shareButton_mouseUpHandler() { buttonMouseUp("shareButton"); }
    void aboutButton_mouseUpHandler() { buttonMouseUp("aboutButton"); }
    void appButton_mouseUpHandler() { buttonMouseUp("appButton"); }
    void rateButton_mouseUpHandler() { buttonMouseUp("rateButton"); }
    void signButton_mouseUpHandler() { buttonMouseUp("signButton"); }
    void tipsButton_mouseUpHandler() { buttonMouseUp("tipsButton"); }
    void hiddenButton_mouseUpHandler() { buttonMouseUp("hiddenButton"); }

    // ---- Style and layout selection ----
    // The series' handlers, the number as parameter (their ranges are the tables', app/Choices.h);
    // the named entry points are thin, and the dispatch by control name reaches every number.
    void styleChosen(int n);
    void gridChosen(int n);
    void scaleChosen(int n);  // kept for the next launch
    void useScale(int n);     // for this session only
    // The screen's collage view is this many device pixels wide: the collage is composed at the
    // scale it needs to draw crisp, where that is more than the saved collage's (Selection).
    void viewPixels(int devicePixels);
    void style1_clickHandler() { styleChosen(1); }
    void style2_clickHandler() { styleChosen(2); }
    void style3_clickHandler() { styleChosen(3); }
    void style4_clickHandler() { styleChosen(4); }
    void style5_clickHandler() { styleChosen(5); }
    void style6_clickHandler() { styleChosen(6); }
    void style7_clickHandler() { styleChosen(7); }
    void style8_clickHandler() { styleChosen(8); }
    void style9_clickHandler() { styleChosen(9); }
    void style10_clickHandler() { styleChosen(10); }
    void style11_clickHandler() { styleChosen(11); }
    void grid1_clickHandler() { gridChosen(1); }
    void grid2_clickHandler() { gridChosen(2); }
    void grid3_clickHandler() { gridChosen(3); }
    void grid4_clickHandler() { gridChosen(4); }

    // ---- Composition ----
    void buildIt();

    // ---- Save, share and the More menu ----
    void saveButton_clickHandler();
    void shareButton_clickHandler();
    void formatChosen(int n);  // the share formats' table (output/ShareText.h)
    void tag1_clickHandler() { formatChosen(1); }
    void tag2_clickHandler() { formatChosen(2); }
    void tag3_clickHandler() { formatChosen(3); }
    void aboutButton_clickHandler();
    void rateButton_clickHandler();
    void appButton_clickHandler();
    void tipsButton_clickHandler();
    void signButton_clickHandler();  // sign-out

    // ---- Hidden people ----
    // A tile's context action: the person leaves the collage and the next takes the place.
    void hidePerson(std::string_view id);
    // The Hidden People panel (from the More menu) and its lines: a person shown again.
    void hiddenButton_clickHandler();
    void hiddenClose_clickHandler();
    void showPerson(std::string_view id);

    // ---- Read access ----
    const core::AppState& state() const { return state_; }
    // The People list is state().myList / myURLs / myIDs; the last share text:
    const std::optional<std::string>& theMessage() const { return state_.theMessage; }

private:
    struct Parts;
    core::AppConfig config_;
    platform::Platform& platform_;
    core::AppState state_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace vantor::app
