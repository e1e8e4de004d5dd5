#include "cli/Session.h"

#include <QCoreApplication>
#include <functional>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/App.h"
#include "core/Config.h"
#include "core/Controls.h"
#include "core/Messages.h"
#include "cli/CollageFile.h"
#include "cli/HeadlessOutputs.h"
#include "cli/HeadlessScreen.h"
#include "cli/SignInOnlyHttp.h"
#include "cli/Terminal.h"
#include "cli/TerminalSignIn.h"
#include "cli/WatchedSecrets.h"
#include "launch/Assembly.h"
#include "launch/ConfigFile.h"
#include "launch/LocalService.h"

namespace vantor::cli {

namespace {


// The logic's notices, handed to the session's own handlers.
struct Notices final : platform::RunListener {
    std::function<void(int handled, int total)> onProgress;
    std::function<void(const platform::RunEnd&)> onRunEnded;
    std::function<void(platform::SignOut)> onSignedOut;
    std::function<void(platform::Message)> onMessageShown;

    void progress(int handled, int total) override
    {
        if (onProgress) onProgress(handled, total);
    }
    void runEnded(const platform::RunEnd& end) override
    {
        if (onRunEnded) onRunEnded(end);
    }
    void signedOut(platform::SignOut how) override
    {
        if (onSignedOut) onSignedOut(how);
    }
    std::function<void(const platform::CollagePlan&)> onDownloadStarted;
    void downloadStarted(const platform::CollagePlan& plan) override
    {
        if (onDownloadStarted) onDownloadStarted(plan);
    }
    void signInNeeded() override {}
    void messageShown(platform::Message message) override
    {
        if (onMessageShown) onMessageShown(message);
    }
    void cancelOffered(bool) override {}
};

}  // namespace

struct Session::Parts {
    Terminal terminal{stderr};
    launch::Assembly assembly;  // the configuration, the Qt ports, the app (made last, ended first)
    qt::QtEventLoop& loop = assembly.loop();
    HeadlessScreen screen;
    HeadlessEffects effects{loop};
    std::unique_ptr<WatchedSecrets> secrets;
    std::unique_ptr<SignInOnlyHttp> signInOnly;  // login: the run stops at the sign-in
    std::unique_ptr<TerminalSignIn> terminalSignIn;
    NoGallery gallery;
    std::unique_ptr<TextShareSheet> shareSheet;
    NoRatingPrompt rating;
    PrintingBrowser browser;
    Notices notices;

    std::string refreshKey;        // the keychain entry of this configuration's sign-in
    bool stagesDone = false;       // the runtime's start-up stages have run
    bool refreshAnswered = false;  // the keychain has answered the app's first read
    bool started = false;          // the command's presses are on their way
    bool removed = false;          // logout: the keychain has answered the removal
    bool signedOut = false;        // logout: the app has signed out
    bool finished = false;
    std::optional<int> exitCode;
    std::optional<int> shareExit;

    ~Parts() { assembly.endApp(); }  // the logic goes before the ports it uses, the terminal's too
};

Session::Session(Args args) : args_(std::move(args)), parts_(std::make_unique<Parts>()) {}

Session::~Session() = default;

std::optional<int> Session::start()
{
    Parts& p = *parts_;
    // Only these commands run the app; the others never get here.
    p.terminal.setCommand(args_.command == Args::Command::Login    ? "login"
                          : args_.command == Args::Command::Logout ? "logout"
                                                                   : "render");

    // The configuration: a file if there is one, else the embedded local service.
    std::optional<QString> given;
    if (args_.config) given = QString::fromStdString(*args_.config);
    launch::Configuration loaded =
        launch::loadConfiguration(given, args_.people ? std::filesystem::path(*args_.people) : std::filesystem::path());
    if (!loaded.notice.empty()) p.terminal.note("vantor: " + loaded.notice);
    if (!loaded.config) {
        p.terminal.note("vantor: " + loaded.error);
        return 1;
    }
    const core::AppConfig config = *loaded.config;
    p.refreshKey = core::signInEntry(config);
    const bool setAside = !loaded.notice.empty();
    p.terminal.setTipsPage(config.TIPS_URL);

    p.assembly.open(std::move(loaded));
    if (const std::string note = p.assembly.settings().problemNote(); !note.empty()) p.terminal.note("vantor: " + note);
    p.secrets = std::make_unique<WatchedSecrets>(p.assembly.keychain(), p.loop);
    // The keychain's round trip for the stored token is the slow part of the start-up: it is
    // asked before anything else is made, and the rest (the network client, the app and its
    // start-up stages, the style's art) happens meanwhile.
    if (setAside) {
        // The service's sign-ins were set aside with its state: the kept one is no use any more,
        // so this run signs in anew (the embedded service consents by itself) and keeps the new.
        p.secrets->hide(parts_->refreshKey);
    } else if (args_.command != Args::Command::Login) {
        p.secrets->prefetch(parts_->refreshKey);
    }
    p.assembly.connect();
    platform::Http* http = nullptr;  // the assembly's own network client
    if (args_.command == Args::Command::Login) {
        p.signInOnly = std::make_unique<SignInOnlyHttp>(p.assembly.http(), config.PEOPLE_URL);
        p.signInOnly->onPeopleHeld = [this] {
            // The sign-in is done and its refresh token on its way to the keychain; a provider
            // that gave none leaves nothing to keep.
            parts_->loop.post([this] {
                if (!parts_->finished && !parts_->secrets->writing(parts_->refreshKey)) {
                    parts_->terminal.note("vantor: the provider gave no refresh token, so no sign-in can be kept");
                    finish(1);
                }
            });
        };
        http = p.signInOnly.get();
    }
    // The embedded service consents by itself; a provider's sign-in is the terminal's.
    if (!p.assembly.local()) p.terminalSignIn = std::make_unique<TerminalSignIn>(p.loop);
    p.shareSheet = std::make_unique<TextShareSheet>(
        [this](const platform::ShareRequest& request) { parts_->shareExit = writeShareText(request.message); });
    p.assembly.assemble(launch::FrontEndPorts{.screen = p.screen,
                                              .effects = p.effects,
                                              .gallery = p.gallery,
                                              .shareSheet = *p.shareSheet,
                                              .rating = p.rating,
                                              .browser = p.browser,
                                              .runs = p.notices,
                                              .signIn = p.terminalSignIn.get(),
                                              .secrets = p.secrets.get(),
                                              .http = http});

    // The message window goes to standard error as it is played in; progress as a bar or lines.
    p.notices.onMessageShown = [this](platform::Message message) {
        if (!worthShowing(message)) return;
        parts_->terminal.message(message, parts_->screen.control("tipHeader").text,
                                 parts_->screen.control("tipText").text);
    };
    p.notices.onProgress = [&p](int handled, int total) { p.terminal.progress(handled, total); };
    // Told from inside the logic's handler: the answer (writing, pressing on) is an event of its own.
    // The collage's two pictures decode on threads of their own while its photos come in: decoded
    // during the start-up, they slowed the keychain's answer (a 3x render in style 10: 5 ms).
    p.notices.onDownloadStarted = [this](const platform::CollagePlan& plan) {
        parts_->assembly.prefetchArt(plan.style, plan.listSize, plan.scale);
    };
    p.notices.onRunEnded = [this](const platform::RunEnd& end) { parts_->loop.post([this, end] { runEnded(end); }); };
    p.notices.onSignedOut = [this](platform::SignOut how) {
        parts_->loop.post([this, how] {
            if (how == platform::SignOut::AlreadySignedOut) {
                finish(1);  // the message says so
                return;
            }
            parts_->signedOut = true;
            checkSignedOut();
        });
    };

    p.secrets->onSettled = [this] { exitWhenSettled(); };
    p.secrets->onRead = [this](std::string_view key, const platform::SecretResult&) {
        if (key == parts_->refreshKey) {
            parts_->refreshAnswered = true;
            parts_->loop.post([this] { afterStartUp(); });
        }
    };
    if (args_.command == Args::Command::Login) {
        // Sign in anew even with a token stored; done once the new one is kept.
        p.secrets->hide(parts_->refreshKey);
        p.secrets->onWritten = [this](std::string_view key, const platform::SecretResult& result) {
            if (key != parts_->refreshKey || parts_->finished) return;
            if (result.status == platform::SecretStatus::Ok) {
                parts_->terminal.note("Signed in; the sign-in is kept in the keychain.");
                finish(0);
            } else {
                parts_->terminal.note("vantor: the keychain could not keep the sign-in");
                finish(1);
            }
        };
    }
    if (args_.command == Args::Command::Logout) {
        p.secrets->onRemoved = [this](std::string_view key, const platform::SecretResult&) {
            if (key == parts_->refreshKey) {
                parts_->removed = true;
                parts_->loop.post([this] { checkSignedOut(); });
            }
        };
    }
    buildApp(config);
    return std::nullopt;
}

void Session::buildApp(const core::AppConfig& config)
{
    Parts& p = *parts_;
    p.assembly.start(
        config, [&p](const std::string& problem) { p.terminal.note("vantor: " + problem); },
        [&p](app::App& app) { p.effects.setListener(&app); },
        [this] {
            Parts& parts = *parts_;
            parts.stagesDone = true;
            // The style and layout are known now (given, or the ones kept in the settings): the
            // canvas is filled while the keychain is asked, rather than when the collage is composed.
            const bool render = args_.command == Args::Command::Render;
            const core::AppState& state = parts.assembly.app()->state();
            const int style = args_.style.value_or(state.theStyle);
            const int layout = args_.layout.value_or(state.theGrid);
            afterStartUp();
            if (render) {
                parts.loop.post([this, style, layout] {
                    parts_->assembly.compositor().prepareCanvas(style, layout, args_.list, args_.scale);
                });
            }
        });
}

void Session::afterStartUp()
{
    Parts& p = *parts_;
    // The presses wait for the start-up stages and the keychain's first answer, as a user
    // waits for the screen to come up.
    if (p.started || !p.stagesDone || (p.secrets->asked(parts_->refreshKey) && !p.refreshAnswered)) return;
    p.started = true;
    switch (args_.command) {
    case Args::Command::Render:
        // Chosen as the user's presses would choose them, so they persist.
        if (args_.style) press(core::seriesControl(core::kStyleSeries, *args_.style));
        if (args_.layout) press(core::seriesControl(core::kGridSeries, *args_.layout));
        if (args_.scale != 1) parts_->loop.post([this] { parts_->assembly.app()->useScale(args_.scale); });
        for (const core::ListEntry& entry : core::listEntries())
            if (entry.size == args_.list) press(entry.control);
        break;
    case Args::Command::Login: press(core::listEntries().front().control); break;
    case Args::Command::Logout: press("signButton"); break;
    default: break;  // the hidden-people commands run without a session
    }
}

void Session::press(std::string control)
{
    parts_->loop.post([this, control = std::move(control)] {
        parts_->assembly.app()->press(control);
        parts_->assembly.app()->release(control);
        parts_->assembly.app()->click(control);
    });
}

void Session::runEnded(const platform::RunEnd& end)
{
    Parts& p = *parts_;
    if (p.finished) return;
    p.terminal.endProgress();
    if (args_.command == Args::Command::Render && end.outcome == platform::RunEnd::Outcome::CollageShown) {
        if (int code = writeCollage(); code != 0) {
            finish(code);
            return;
        }
        if (end.photosFailed > 0) p.terminal.note("vantor: " + core::photosNotLoadedNote(end.photosFailed));
        if (!args_.share) {
            finish(0);
            return;
        }
        press("shareButton");
        press(core::seriesControl(core::kTagSeries, *args_.share));
        p.loop.post([this] {
            if (!parts_->shareExit) {
                parts_->terminal.note("vantor: the share text was not made");
                finish(1);
            } else {
                finish(*parts_->shareExit);
            }
        });
        return;
    }
    if (args_.command == Args::Command::Login && p.secrets->writing(parts_->refreshKey))
        return;  // signed in; the people went wrong, but login ends when the token is kept
    // The run ended with a message (or, for login, before the sign-in was kept). The one of
    // "No Followers Found!" replaces the window's texts without playing it in again.
    std::optional<platform::Message> message = end.message;
    if (end.outcome == platform::RunEnd::Outcome::NoPeople) message = platform::Message::NoFollowers;
    if (message) {
        if (!p.terminal.lastMessageWas(*message)) {
            const core::MessageText text = core::messageText(*message);
            p.terminal.message(*message, text.header, text.text);
        }
    }
    finish(1);
}

bool Session::worthShowing(platform::Message message) const
{
    using platform::Message;
    // A login downloads nothing: the welcome and the download's message would only mislead.
    if (args_.command == Args::Command::Login && (message == Message::Welcome || message == Message::Processing))
        return false;
    // The embedded service consents by itself, so a sign-in that was not kept costs the user
    // nothing: the next run signs in again just as silently.
    if (parts_->assembly.local() && message == Message::SignInNotSaved) return false;
    return true;
}

void Session::checkSignedOut()
{
    Parts& p = *parts_;
    if (p.signedOut && p.removed) finish(0);
}

void Session::finish(int code)
{
    Parts& p = *parts_;
    if (p.finished) return;
    p.finished = true;
    p.exitCode = code;
    exitWhenSettled();
}

void Session::exitWhenSettled()
{
    Parts& p = *parts_;
    // A keychain write or removal still on its way (a new token, a refused one forgotten)
    // must land before the process ends; whatever the last event showed reaches the user too.
    if (!p.exitCode || p.secrets->pending() > 0) return;
    p.loop.post([code = *p.exitCode] { QCoreApplication::exit(code); });
}

int Session::writeCollage()
{
    Parts& p = *parts_;
    const auto& canvas = p.assembly.app()->state().shownCollage;
    const CollageFile file = *chooseCollageFile(args_.out).file;
    if (auto problem = writeBytes(file, encodeCollage(canvas, file.format))) {
        p.terminal.note("vantor: could not write the collage: " + *problem);
        return 1;
    }
    p.terminal.note("Collage written to " + file.shownName() + " (" + std::to_string(canvas.width()) + " x " +
                    std::to_string(canvas.height()) + ")");
    return 0;
}

int Session::writeShareText(const std::string& text)
{
    if (!args_.shareOut) {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    std::ofstream out(*args_.shareOut, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        parts_->terminal.note("vantor: could not write " + *args_.shareOut);
        return 1;
    }
    return 0;
}

}  // namespace vantor::cli
