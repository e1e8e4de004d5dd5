#pragma once
// Where the sign-in view may go: https anywhere, plain http only on a loopback
// host (the local service). Everything else (file, data, custom schemes, http
// to another machine) is refused, for the page and for everything it loads.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace vantor::ui::webview {

bool isAllowedAddress(const QUrl& url);

// Blocks every request of the view's profile that the policy refuses: pages,
// frames, scripts, images, form posts.
class AddressFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

}  // namespace vantor::ui::webview
