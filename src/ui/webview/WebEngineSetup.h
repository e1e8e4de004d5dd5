#pragma once
// What the web engine needs before the sign-in helper's application object exists.

namespace vantor::ui::webview {

// Call before constructing QGuiApplication. Shares the graphics context the web
// engine renders with and keeps WebRTC to proxied connections (the page has no
// WebRTC objects either: SignInWindow). Chromium refuses to start as root with
// its sandbox on, so for root (tests, CI) the sandbox is switched off; a user's
// helper keeps it. What the engine says on every start that tells a person nothing
// (its start-up account, known harmless warnings of Qt 6.4) is left out of the
// helper's standard error; every other warning, the page's console and Chromium's
// errors stay.
void prepareWebEngine();

}  // namespace vantor::ui::webview
