#pragma once
// What the web engine needs before the application object exists.

namespace vantor::ui::webview {

// Call before constructing QGuiApplication. Shares the graphics context the web
// engine renders with. Chromium refuses to start as root with its sandbox on, so
// for root (tests, CI) the sandbox is switched off; a user's app keeps it.
// Starts no part of the engine: that happens when a sign-in first shows a page.
void prepareWebEngine();

}  // namespace vantor::ui::webview
