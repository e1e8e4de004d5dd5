#pragma once
// The sign-in view of the screen: the provider's sign-in and consent pages in
// the sign-in helper (`vantor-signin`, Qt WebEngine in a process of its own),
// whose window covers the app's stage, with a thin bar and a close control.
//
// The port object lives as long as the app; the helper starts only when a
// sign-in opens a view and ends with it, so no part of the web engine is ever
// in the app's process. The two speak the protocol of SignInProtocol.h over the
// helper's standard input and output. Titles and aborts reach the logic later,
// each as its own event; a helper that ends without a word (a crash, a kill)
// ends the sign-in as a view that failed.
#include <QByteArray>
#include <QString>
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
    // `host`: the item that covers the app's stage (the helper's window is placed over it);
    // it may be set later, before the first sign-in. `helper`: the helper's executable.
    explicit WebSignInView(platform::EventLoop& loop, QQuickItem* host = nullptr, QString helper = helperPath());
    ~WebSignInView() override;
    WebSignInView(const WebSignInView&) = delete;
    WebSignInView& operator=(const WebSignInView&) = delete;

    // The helper beside the running executable (installed, or the screen in its build folder),
    // else the one this build made.
    static QString helperPath();

    void setHost(QQuickItem* host);
    // Item coordinates of the host per unit of the viewport the logic gives.
    void setUnitScale(double scale);

    void open(const platform::Viewport& viewport, std::function<void(const std::string& title)> onTitle) override;
    void setViewport(const platform::Viewport& viewport) override;
    void load(const std::string& url) override;
    void dispose() override;
    void setOnAbort(std::function<void(Abort)> onAbort) override;

    // The helper's process id while a sign-in runs, else 0.
    std::int64_t helperPid() const;

    // What a test drives the page with (the helper takes it only with VANTOR_SIGNIN_TEST_HOOKS=1):
    // a line to the helper, and every line from it that is not one the view acts on.
    void sendToHelper(const QByteArray& word, const QString& argument = {});
    void setOnHelperLine(std::function<void(const QByteArray& word, const QString& argument)> onLine);

private:
    class Session;
    void report(std::function<void()> notice);
    void place();

    platform::EventLoop& loop_;
    QQuickItem* host_ = nullptr;
    QString helper_;
    double scale_ = 1.0;
    platform::Viewport viewport_;
    std::function<void(const std::string&)> onTitle_;
    std::function<void(Abort)> onAbort_;
    std::function<void(const QByteArray&, const QString&)> onHelperLine_;
    std::unique_ptr<Session> session_;
    std::uint64_t generation_ = 0;  // a notice of a disposed view is dropped
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantor::ui::webview
