#pragma once
// The sign-in view of the screen: the provider's sign-in and consent pages in
// Qt WebEngine, covering the stage above everything else, with a thin bar and
// a close control over the page.
//
// The port object lives as long as the app; the web engine behind it starts
// only when a sign-in opens a page, and each sign-in gets a fresh off-the-record
// profile that is dropped with the page, so nothing of it stays in memory or on
// disk. Titles and aborts reach the logic later, each as its own event.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/EventLoop.h"
#include "platform/SignInView.h"

class QQuickItem;

namespace vantor::ui::webview {

class WebSignInView final : public platform::SignInView {
public:
    // `host`: the item the page is placed in, covering the whole stage and above everything;
    // it may be set later, before the first sign-in.
    explicit WebSignInView(platform::EventLoop& loop, QQuickItem* host = nullptr);
    ~WebSignInView() override;
    WebSignInView(const WebSignInView&) = delete;
    WebSignInView& operator=(const WebSignInView&) = delete;

    void setHost(QQuickItem* host);
    // Item coordinates of the host per unit of the viewport the logic gives.
    void setUnitScale(double scale);

    void open(const platform::Viewport& viewport, std::function<void(const std::string& title)> onTitle) override;
    void setViewport(const platform::Viewport& viewport) override;
    void load(const std::string& url) override;
    void dispose() override;
    void setOnAbort(std::function<void(Abort)> onAbort) override;

    // The page on the stage while a sign-in runs, else null.
    QQuickItem* page() const;

private:
    class Session;
    void report(std::function<void()> notice);
    void placePage();

    platform::EventLoop& loop_;
    QQuickItem* host_ = nullptr;
    double scale_ = 1.0;
    platform::Viewport viewport_;
    std::function<void(const std::string&)> onTitle_;
    std::function<void(Abort)> onAbort_;
    std::unique_ptr<Session> session_;
    std::uint64_t generation_ = 0;  // a notice of a disposed page is dropped
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantor::ui::webview
