#pragma once
// The sign-in helper's window: the provider's pages in Qt WebEngine, in an
// off-the-record profile of their own, with a thin bar and a close control,
// placed over the app's stage. It speaks the protocol of SignInProtocol.h on
// its standard input and output, and ends the process when the sign-in ends:
// the user leaves, the page fails or goes where the sign-in does not go, or the
// app closes the helper's input (dispose, the app's exit or its death).
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQuickView>
#include <QSocketNotifier>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

#include "ui/webview/SignInProtocol.h"

class QQuickWebEngineProfile;

namespace vantor::ui::webview {

// Blocks every request of the profile that the address policy refuses: pages,
// frames, scripts, images, form posts.
class AddressFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

class SignInWindow final : public QObject {
    Q_OBJECT
public:
    // `testHooks`: also take the commands a test drives the page with (docs/webview.md).
    explicit SignInWindow(bool testHooks);
    ~SignInWindow() override;
    SignInWindow(const SignInWindow&) = delete;
    SignInWindow& operator=(const SignInWindow&) = delete;

    // Says hello and starts reading the app's lines; false when the page cannot be made.
    bool start();

public slots:
    // The page asks before each navigation; the profile's filter blocks the rest.
    bool allows(const QUrl& url) const;

private slots:
    void pageTitle(const QString& title);
    void closed(int why);
    void refused(const QString& what);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readInput();
    void take(const protocol::Line& line);
    void testCommand(const protocol::Line& line);
    void send(const QByteArray& word, const QString& argument = {});
    void end(const char* why);
    void clickAt(QPointF at);
    QQuickItem* web() const;

    bool testHooks_;
    bool ended_ = false;
    QByteArray input_;
    std::unique_ptr<QSocketNotifier> reader_;
    AddressFilter filter_;
    QQuickWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<QQuickView> view_;
    QPointer<QWindow> parent_;
};

}  // namespace vantor::ui::webview
