#include "app/App.h"

#include <array>

#include "account/People.h"
#include "account/RefreshToken.h"
#include "account/SignIn.h"
#include "app/Choices.h"
#include "app/Composition.h"
#include "app/Hiding.h"
#include "core/Controls.h"
#include "core/MessageWindow.h"
#include "app/Panels.h"
#include "app/Presentation.h"
#include "app/RunControl.h"
#include "core/Run.h"
#include "app/Selection.h"
#include "download/Downloader.h"
#include "output/Output.h"

namespace vantor::app {

// The components, in the order they depend on each other.
struct App::Parts {
    Parts(core::Context c, ComposeFunction compose)
        : window(c),
          hidden(c.platform.settings, core::hiddenPeopleKey(c.config)),
          run(c, window, &hidden),
          composition(c, window, run, std::move(compose)),
          downloader(c, run),
          token(c.platform.settings, c.platform.secrets, core::signInEntry(c.config)),
          people(c, run, [this] { downloader.start(); }),
          signIn(c, window, run, token, people),
          runControl(c, run, composition, token, signIn),
          panels(c, window),
          selection(c, composition, downloader),
          hiding(c, hidden, downloader),
          presentation(c),
          output(
              c, window, [this] { panels.openSharePanel(); },
              [this, &state = c.state] { return composition.collageAt(state.theScale); })
    {
    }

    core::MessageWindow window;
    core::HiddenPeople hidden;
    core::Run run;
    Composition composition;
    download::Downloader downloader;
    account::RefreshToken token;
    account::People people;
    account::SignIn signIn;
    RunControl runControl;
    Panels panels;
    Selection selection;
    Hiding hiding;
    Presentation presentation;
    output::Output output;
    // While this is false, huh_resizeHandler returns at once.
    bool initialised = false;
    core::Alive alive;  // last: dropped first
};

namespace {

// The settings key of the first-run flag: set once the welcome message was shown (the 2 is
// part of the stored name, kept so that a launch after an update does not welcome again).
constexpr std::string_view kFirstRunKey = "firsttime2";

// The events a control or effect can report.
enum class Event { Click, DoubleClick, EffectStart, EffectEnd };

// The event wiring: which handler each control's or effect's event runs. The clicks of the list
// entries and of the numbered series (styles, layouts, share formats) and the press and release
// of the controls with press feedback come from their tables instead (core/Controls.h,
// app/Choices.h).
struct Wire {
    std::string_view source;
    Event event;
    void (App::*handler)();
};

constexpr std::array kWiring = std::to_array<Wire>({

    {"moreButton", Event::Click, &App::moreButton_clickHandler},
    {"styleButton", Event::Click, &App::styleButton_clickHandler},
    {"gridButton", Event::Click, &App::gridButton_clickHandler},
    {"saveButton", Event::Click, &App::saveButton_clickHandler},
    {"shareButton", Event::Click, &App::shareButton_clickHandler},
    {"aboutButton", Event::Click, &App::aboutButton_clickHandler},
    {"appButton", Event::Click, &App::appButton_clickHandler},
    {"rateButton", Event::Click, &App::rateButton_clickHandler},
    {"tipsButton", Event::Click, &App::tipsButton_clickHandler},
    {"signButton", Event::Click, &App::signButton_clickHandler},
    {"hiddenButton", Event::Click, &App::hiddenButton_clickHandler},
    {"hiddenClose", Event::Click, &App::hiddenClose_clickHandler},


    {"tipWindow", Event::Click, &App::tipWindow_clickHandler},
    {"tipWindow", Event::DoubleClick, &App::tipWindow_doubleClickHandler},

    {"moreIn", Event::EffectStart, &App::moreIn_effectStartHandler},
    {"styleIn", Event::EffectStart, &App::styleIn_effectStartHandler},
    {"gridIn", Event::EffectStart, &App::gridIn_effectStartHandler},
    {"tagIn", Event::EffectStart, &App::tagIn_effectStartHandler},
    {"moreOut", Event::EffectEnd, &App::moreOut_effectEndHandler},
    {"styleOut", Event::EffectEnd, &App::styleOut_effectEndHandler},
    {"gridOut", Event::EffectEnd, &App::gridOut_effectEndHandler},
    {"tagOut", Event::EffectEnd, &App::tagOut_effectEndHandler},
    {"tipIn", Event::EffectStart, &App::tipIn_effectStartHandler},
    {"tipOut", Event::EffectEnd, &App::tipOut_effectEndHandler},
});
// The application's own events (created, initialised, click) and those of `huh` (created,
// resized) are the named methods the platform calls directly.

// A numbered series' handler: the number as its parameter.
struct SeriesWire {
    const Series& (*series)();
    void (App::*chosen)(int n);
};
constexpr SeriesWire kSeriesWiring[] = {
    {&styleSeries, &App::styleChosen},
    {&layoutSeries, &App::gridChosen},
    {&shareSeries, &App::formatChosen},
    {&scaleSeries, &App::scaleChosen},
};

bool dispatch(App& app, std::string_view source, Event event)
{
    if (event == Event::Click) {
        for (const core::ListEntry& entry : core::listEntries()) {
            if (entry.control == source) {
                app.listPressed(entry.size);
                return true;
            }
        }
        for (const SeriesWire& wire : kSeriesWiring) {
            const Series& series = wire.series();
            const int n = core::seriesNumber(series.prefix, source);
            if (n >= 1 && n <= series.count()) {
                (app.*wire.chosen)(n);
                return true;
            }
        }
    }
    for (const Wire& wire : kWiring) {
        if (wire.source == source && wire.event == event) {
            (app.*wire.handler)();
            return true;
        }
    }
    return false;
}

// A press (down) or release (up) of a list entry or a button with press feedback.
bool pressFeedback(App& app, std::string_view control, bool down)
{
    for (const core::ListEntry& entry : core::listEntries()) {
        if (entry.control == control) {
            down ? app.listMouseDown(entry.size) : app.listMouseUp(entry.size);
            return true;
        }
    }
    for (const core::PressFeedback& button : core::kButtons) {
        if (button.control == control) {
            down ? app.buttonMouseDown(control) : app.buttonMouseUp(control);
            return true;
        }
    }
    return false;
}

}  // namespace

App::App(platform::Platform& platform, core::AppConfig config, collage::ArtCatalog art)
    : App(platform, std::move(config), std::make_shared<collage::Compositor>(std::move(art)))
{
}

App::App(platform::Platform& platform, core::AppConfig config, std::shared_ptr<collage::Compositor> compositor)
    : App(platform, std::move(config),
          ComposeFunction([compositor = std::move(compositor)](std::span<const collage::Image> photos, int style,
                                                               int layout, int listSize, int scale) {
              return compositor->compose(photos, style, layout, listSize, scale);
          }))
{
}

App::App(platform::Platform& platform, core::AppConfig config, ComposeFunction compose)
    : config_(std::move(config)), platform_(platform)
{
    // Construction: the state has its initial values; the stored refresh token is asked for
    // (a plain copy moves into the keychain); the effects report to us.
    parts_ = std::make_unique<Parts>(core::Context{state_, platform_, config_}, std::move(compose));
    Parts& p = *parts_;
    // Run is built before SignIn and Composition and cannot take them by reference, so these hooks
    // close the circle once everything exists. Capturing p is sound because the hooks belong to
    // components inside the same Parts.
    p.run.setOnAbandon([&p] { p.signIn.abandoned(); });
    p.run.setBuildIt([&p] { p.composition.buildIt(); });
    p.composition.setAfterShown([&p] {
        if (p.token.takeNotSavedNotice()) p.window.show(core::Message::SignInNotSaved);
    });
    // The keychain may refuse only after a short run has shown its collage: tell the user then,
    // unless a run or another message is on the screen (the next collage tells instead).
    p.token.setOnNotSaved([&p] {
        // The notice is taken last: the && stops earlier while a run or a message holds the
        // screen, which leaves the notice for the hook after the next collage.
        if (!p.run.busy() && !p.window.isVisible() && p.token.takeNotSavedNotice())
            p.window.show(core::Message::SignInNotSaved);
    });
    // Registered after parts_ is filled, because the effect handlers use it without a check.
    platform_.effects.setListener(this);
}

App::~App()
{
    // The destructor body runs before the members are destroyed, so the effects let go of this
    // object while it is still whole.
    platform_.effects.setListener(nullptr);
}

// ---- Start-up ----

void App::application1_initializeHandler()
{
    parts_->output.createComponents();
}

void App::application1_creationCompleteHandler()
{
    Parts& p = *parts_;
    p.selection.restore();
    // Only the presence of the key counts; the stored "1" is not compared with anything.
    if (!platform_.settings.read(kFirstRunKey)) {
        p.window.show(core::Message::Welcome);
        platform_.settings.write(kFirstRunKey, "1");
        platform_.settings.flush();
    }
    // The token is looked at only once it is known. If the keychain has not answered by now, the
    // run is told false, the same as for no token.
    p.run.launched(p.token.known() && p.token.token());
    p.output.switchAutoPromptOff();
    p.initialised = true;
}

void App::huh_creationCompleteHandler()
{
    // Does not wait for the initialised flag, which is still false at this stage; the first font
    // sizes are set here.
    fontResize();
}

void App::huh_resizeHandler()
{
    if (!parts_->initialised) return;
    parts_->signIn.refit();
    fontResize();
}

void App::fontResize()
{
    // The stage width picks the sizes: 1199 gives 40 for tipHeader and 36 for the other controls,
    // 1200 gives 50 and 46.
    parts_->presentation.fontResize();
}

// ---- Dispatch ----

bool App::press(std::string_view control)
{
    return pressFeedback(*this, control, true);
}

bool App::release(std::string_view control)
{
    return pressFeedback(*this, control, false);
}

bool App::click(std::string_view control)
{
    // The order matters. A click on moreButton sets windowShow and starts moreIn; the application
    // handler then clears the flag and leaves the panel alone. The next click on empty space finds
    // no flag and plays moreOut. In the reverse order the flag would outlive its own click and
    // swallow the next one. The result tells only whether the control had a handler; the
    // application handler runs either way.
    const bool handled = dispatch(*this, control, Event::Click);
    application1_clickHandler();
    return handled;
}

bool App::doubleClick(std::string_view control)
{
    // The application-wide rule is not run here, since the two single clicks have their own calls
    // of click().
    return dispatch(*this, control, Event::DoubleClick);
}

void App::effectStarted(std::string_view effect)
{
    // The result is dropped: a notice without a row, such as the end of moreIn, needs no action.
    dispatch(*this, effect, Event::EffectStart);
}

void App::effectEnded(std::string_view effect)
{
    dispatch(*this, effect, Event::EffectEnd);
}

void App::application1_clickHandler()
{
    parts_->panels.application1_clickHandler();
}

// ---- Run control and message window ----

void App::listPressed(int size)
{
    // Other sizes are ignored before a run can start; 30, for example, changes nothing.
    if (size != 10 && size != 25 && size != 50 && size != 100) return;
    parts_->runControl.listPressed(size);
}

void App::peopleSourceChanged()
{
    parts_->run.sourceChanged();
}

void App::doMagic()
{
    // Goes straight to the work of a run, without the run.start() check that listPressed makes
    // first.
    parts_->runControl.doMagic();
}

void App::tipWindow_doubleClickHandler()
{
    parts_->run.cancel();
}

void App::tipWindow_clickHandler()
{
    parts_->window.tipWindow_clickHandler();
}

void App::tipIn_effectStartHandler()
{
    parts_->window.tipIn_effectStartHandler();
}

void App::tipOut_effectEndHandler()
{
    parts_->window.tipOut_effectEndHandler();
}

// ---- Panels and press feedback ----

void App::moreButton_clickHandler()
{
    parts_->panels.moreButton_clickHandler();
}
void App::styleButton_clickHandler()
{
    parts_->panels.styleButton_clickHandler();
}
void App::gridButton_clickHandler()
{
    parts_->panels.gridButton_clickHandler();
}
void App::moreIn_effectStartHandler()
{
    parts_->panels.inStarted(Panel::More);
}
void App::moreOut_effectEndHandler()
{
    parts_->panels.outEnded(Panel::More);
}
void App::styleIn_effectStartHandler()
{
    parts_->composition.previewStyles();
    parts_->panels.inStarted(Panel::Style);
}
void App::styleOut_effectEndHandler()
{
    parts_->panels.outEnded(Panel::Style);
}
void App::gridIn_effectStartHandler()
{
    parts_->composition.previewLayouts();
    parts_->panels.inStarted(Panel::Grid);
}
void App::gridOut_effectEndHandler()
{
    parts_->panels.outEnded(Panel::Grid);
}
void App::tagIn_effectStartHandler()
{
    parts_->panels.inStarted(Panel::Tag);
}
void App::tagOut_effectEndHandler()
{
    parts_->panels.outEnded(Panel::Tag);
}

void App::resetAll()
{
    parts_->panels.resetAll();
}
void App::listMouseDown(int size)
{
    // A press on 25 marks that entry and clears the marks of the other lists.
    parts_->panels.listMouseDown(size);
}
void App::listMouseUp(int size)
{
    parts_->panels.listMouseUp(size);
}
void App::buttonMouseDown(std::string_view control)
{
    parts_->panels.buttonMouseDown(control);
}
void App::buttonMouseUp(std::string_view control)
{
    parts_->panels.buttonMouseUp(control);
}

// ---- Selection and composition ----

void App::styleChosen(int n)
{
    parts_->selection.styleChosen(n);
}
void App::gridChosen(int n)
{
    parts_->selection.gridChosen(n);
}
void App::scaleChosen(int n)
{
    parts_->selection.scaleChosen(n);
}
void App::useScale(int n)
{
    parts_->selection.useScale(n);
}
void App::viewPixels(int devicePixels)
{
    parts_->selection.viewPixels(devicePixels);
}
void App::buildIt()
{
    parts_->composition.buildIt();
}

// ---- Output and More menu ----

void App::saveButton_clickHandler()
{
    parts_->output.saveButton_clickHandler();
}
void App::shareButton_clickHandler()
{
    parts_->output.shareButton_clickHandler();
}
void App::formatChosen(int n)
{
    // The wired controls tag1 to tag3 pass 1 to 3.
    parts_->output.formatChosen(n);
}
void App::aboutButton_clickHandler()
{
    parts_->output.aboutButton_clickHandler();
}
void App::rateButton_clickHandler()
{
    parts_->output.rateButton_clickHandler();
}
void App::appButton_clickHandler()
{
    parts_->output.appButton_clickHandler();
}
void App::tipsButton_clickHandler()
{
    parts_->output.tipsButton_clickHandler();
}

void App::hiddenButton_clickHandler()
{
    parts_->hiding.openPanel();
}
void App::hiddenClose_clickHandler()
{
    parts_->hiding.closePanel();
}
void App::hidePerson(std::string_view id)
{
    parts_->hiding.hide(id);
}
void App::showPerson(std::string_view id)
{
    parts_->hiding.show(id);
}

void App::signButton_clickHandler()
{
    // Whether a token is stored decides what sign-out does: wait for the keychain's answer.
    Parts& p = *parts_;
    // The answer may arrive much later, so the callback is tied to alive, the first member of
    // Parts to be destroyed, before the signIn it would call.
    p.token.whenKnown(p.alive.guard([&p] { p.signIn.signButton_clickHandler(); }));
}

}  // namespace vantor::app
