#pragma once
// Where the sign-in view may go: https anywhere, plain http only on a loopback
// host (the local service). Everything else (file, data, custom schemes, http
// to another machine) is refused, for the page and for everything it loads.
// The app asks it before it hands an address to the sign-in helper; the helper
// asks it again for every navigation and request (AddressFilter).
#include <QUrl>

namespace vantor::ui::webview {

bool isAllowedAddress(const QUrl& url);

}  // namespace vantor::ui::webview
