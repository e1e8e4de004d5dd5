#include "ui/webview/SignInWindow.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QJSEngine>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <cerrno>
#include <functional>

#include "ui/webview/AddressPolicy.h"

namespace vantor::ui::webview {
namespace {

// The page gets no WebRTC: its ICE gathering would reach the network past the address filter.
// (The engine also keeps WebRTC to proxied connections only: prepareWebEngine.)
constexpr const char* kNoWebRtc = R"((function () {
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
                      'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver']) {
    try { Object.defineProperty(window, name, { value: undefined, writable: false, configurable: false }); }
    catch (e) {}
  }
})();)";

// The answer of one script a test runs in the page.
class ScriptAnswer final : public QObject {
    Q_OBJECT
public:
    ScriptAnswer(std::function<void(const QVariant&)> done, QObject* parent) : QObject(parent), done_(std::move(done))
    {
    }
public slots:
    void take(const QVariant& value)
    {
        done_(value);
        deleteLater();
    }

private:
    std::function<void(const QVariant&)> done_;
};

}  // namespace

void AddressFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!isAllowedAddress(info.requestUrl())) info.block(true);
}

SignInWindow::SignInWindow(bool testHooks) : testHooks_(testHooks) {}

SignInWindow::~SignInWindow()
{
    // A window still shown hides as it is destroyed: that is not the user leaving, and the
    // handlers that would read the window or its page must not hear it.
    if (view_) {
        QObject::disconnect(view_.get(), nullptr, this, nullptr);
        if (QQuickItem* page = view_->rootObject()) QObject::disconnect(page, nullptr, this, nullptr);
    }
    view_.reset();  // the page goes before the profile it renders with
    delete profile_;
}

bool SignInWindow::start()
{
    profile_ = new QQuickWebEngineProfile;  // no storage name: off the record
    profile_->setOffTheRecord(true);
    profile_->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    profile_->setUrlRequestInterceptor(&filter_);
    QWebEngineScript noWebRtc;
    noWebRtc.setName(QStringLiteral("no-webrtc"));
    noWebRtc.setSourceCode(QString::fromLatin1(kNoWebRtc));
    noWebRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noWebRtc.setWorldId(QWebEngineScript::MainWorld);
    noWebRtc.setRunsOnSubFrames(true);
    // The collection's type is not in Qt 6.4's public headers; its insert is invokable.
    QObject* scripts = profile_->property("userScripts").value<QObject*>();
    if (!scripts || !QMetaObject::invokeMethod(scripts, "insert", Q_ARG(QWebEngineScript, noWebRtc))) {
        qWarning("sign-in page: WebRTC could not be taken from the page");
        return false;
    }

    view_ = std::make_unique<QQuickView>();
    view_->setTitle(QStringLiteral("Vantor+ sign-in"));
    view_->setFlags(Qt::Dialog | Qt::FramelessWindowHint);
    view_->setColor(Qt::white);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->setInitialProperties({{QStringLiteral("profile"), QVariant::fromValue(static_cast<QObject*>(profile_))},
                                 {QStringLiteral("policy"), QVariant::fromValue(static_cast<QObject*>(this))}});
    view_->setSource(QUrl(QStringLiteral("qrc:/vantor/webview/SignInPage.qml")));
    QQuickItem* page = view_->rootObject();
    if (!page) {
        for (const auto& error : view_->errors()) qWarning("sign-in page: %s", qPrintable(error.toString()));
        return false;
    }
    QObject::connect(page, SIGNAL(pageTitle(QString)), this, SLOT(pageTitle(QString)));
    QObject::connect(page, SIGNAL(closed(int)), this, SLOT(closed(int)));
    QObject::connect(page, SIGNAL(refused(QString)), this, SLOT(refused(QString)));
    // Escape and a device's Back key leave the sign-in, wherever the focus is in the page.
    view_->installEventFilter(this);
    // A window closed by the desktop is the user leaving the sign-in.
    QObject::connect(view_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && view_->property("placed").toBool()) end("closed");
    });

    reader_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(reader_.get(), &QSocketNotifier::activated, this, &SignInWindow::readInput);
    send(protocol::kHello, QString::number(protocol::kVersion));
    return true;
}

bool SignInWindow::allows(const QUrl& url) const
{
    return isAllowedAddress(url);
}

void SignInWindow::send(const QByteArray& word, const QString& argument)
{
    const QByteArray line = protocol::encode(word, argument);
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // the app is gone
            QCoreApplication::exit(0);
            return;
        }
        done += n;
    }
}

void SignInWindow::end(const char* why)
{
    if (ended_) return;
    ended_ = true;
    send("ended", QString::fromLatin1(why));
    if (view_) view_->hide();
    QCoreApplication::exit(0);
}

void SignInWindow::pageTitle(const QString& title)
{
    if (!ended_) send("title", title);
}

void SignInWindow::closed(int why)
{
    end(why == 0 ? "failed" : "closed");
}

void SignInWindow::refused(const QString& what)
{
    if (!ended_) send("refused", what);
}

void SignInWindow::readInput()
{
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
        // The app closed the sign-in, ended or died: the helper goes with it, saying nothing.
        reader_->setEnabled(false);
        ended_ = true;
        QCoreApplication::exit(0);
        return;
    }
    input_.append(chunk, n);
    protocol::takeLines(input_, [this](const protocol::Line& line) { take(line); });
    if (input_.size() > 1 << 20) input_.clear();  // no line of the protocol is this long
}

void SignInWindow::take(const protocol::Line& line)
{
    if (ended_) return;
    if (line.word == "place") {
        const QStringList numbers = line.argument.split(QLatin1Char(' '));
        if (numbers.size() != 4) return;
        int v[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] = numbers[i].toInt(&ok);
            if (!ok) return;
        }
        if (v[2] <= 0 || v[3] <= 0) return;
        view_->setGeometry(v[0], v[1], v[2], v[3]);
        if (!view_->property("placed").toBool()) {
            view_->setProperty("placed", true);
            view_->show();
            view_->requestActivate();
        }
    } else if (line.word == "parent") {
        // On a desktop the window belongs to the app's: above it, moved and minimised with it.
        bool ok = false;
        const WId id = line.argument.toULongLong(&ok);
        if (!ok || id == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return;
        if (!parent_) parent_ = QWindow::fromWinId(id);
        if (parent_) view_->setTransientParent(parent_);
    } else if (line.word == "load") {
        const QUrl address(line.argument, QUrl::StrictMode);
        if (!isAllowedAddress(address)) {
            end("failed");
            return;
        }
        view_->rootObject()->setProperty("address", address);
    } else if (line.word == "quit") {
        ended_ = true;
        QCoreApplication::exit(0);
    } else if (testHooks_) {
        testCommand(line);
    }
}

bool SignInWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_.get() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Back) {
            end("closed");
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QQuickItem* SignInWindow::web() const
{
    return view_ && view_->rootObject() ? view_->rootObject()->findChild<QQuickItem*>(QStringLiteral("signInWeb"))
                                        : nullptr;
}

void SignInWindow::clickAt(QPointF at)
{
    const QPointF global = view_->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, at, global, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view_.get(), &event);
    }
}

// What a test does as a user would: run a script in the page ("script JS" -> "script JSON"),
// click an element of the page or an item of the window ("click-element ID", "click-item NAME"
// -> "clicked X Y" in the window, or "clicked none"), press a key ("key Escape"), tell where
// the window and an item are ("where NAME" -> "where X Y W H" on the desktop), and grab the
// window ("shot PATH" -> "shot ok"); "window" -> "window WID", the window's native id.
void SignInWindow::testCommand(const protocol::Line& line)
{
    QQuickItem* webItem = web();
    auto runScript = [this, webItem](const QString& code, std::function<void(const QVariant&)> done) {
        if (!webItem) return;
        QJSEngine* js = qmlEngine(webItem);
        auto* answer = new ScriptAnswer(std::move(done), this);
        QQmlEngine::setObjectOwnership(answer, QQmlEngine::CppOwnership);
        const QJSValue take = js->newQObject(answer).property(QStringLiteral("take"));
        const QJSValue callback =
            js->evaluate(QStringLiteral("(function (take) { return function (v) { take(v) } })")).call({take});
        QMetaObject::invokeMethod(webItem, "runJavaScript", Q_ARG(QString, code), Q_ARG(QJSValue, callback));
    };
    if (line.word == "script") {
        runScript(line.argument, [this](const QVariant& value) {
            send("script",
                 QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{value}).toJson(QJsonDocument::Compact)));
        });
    } else if (line.word == "click-element") {
        const QString code = QStringLiteral("(function () { const e = document.getElementById('%1'); if (!e) return [];"
                                            " const r = e.getBoundingClientRect(); return [r.x + r.width / 2,"
                                            " r.y + r.height / 2]; })()")
                                 .arg(line.argument);
        runScript(code, [this, webItem](const QVariant& value) {
            const QVariantList box = value.toList();
            if (box.size() != 2 || !webItem) {
                send("clicked", QStringLiteral("none"));
                return;
            }
            const QPointF at = webItem->mapToScene(QPointF(box[0].toDouble(), box[1].toDouble()));
            send("clicked", QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));
            clickAt(at);
        });
    } else if (line.word == "click-item") {
        auto* item = view_->rootObject()->findChild<QQuickItem*>(line.argument);
        if (!item) {
            send("clicked", QStringLiteral("none"));
            return;
        }
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        send("clicked", QStringLiteral("%1 %2").arg(at.x()).arg(at.y()));  // said first: the click may end it
        clickAt(at);
    } else if (line.word == "key") {
        const int key = line.argument == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Back;
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(view_.get(), &event);
        }
    } else if (line.word == "where") {
        QQuickItem* item =
            line.argument.isEmpty() ? view_->contentItem() : view_->rootObject()->findChild<QQuickItem*>(line.argument);
        if (!item) {
            send("where", QStringLiteral("none"));
            return;
        }
        const QRectF box =
            item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).translated(view_->position());
        send("where", QStringLiteral("%1 %2 %3 %4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height()));
    } else if (line.word == "window") {
        send("window", QString::number(view_->winId()));
    } else if (line.word == "shot") {
        // A few frames on, so that what the page last drew is on the window.
        auto frames = std::make_shared<int>(0);
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(view_.get(), &QQuickWindow::frameSwapped, this,
                                       [this, frames, connection, path = line.argument] {
                                           if (++*frames < 3) {
                                               view_->update();
                                               return;
                                           }
                                           QObject::disconnect(*connection);
                                           const bool saved = view_->grabWindow().save(path);
                                           send("shot", saved ? QStringLiteral("ok") : QStringLiteral("failed"));
                                       });
        view_->update();
    }
}

}  // namespace vantor::ui::webview

#include "SignInWindow.moc"
