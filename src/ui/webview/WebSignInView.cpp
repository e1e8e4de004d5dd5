/*
 * Runs a sign-in's web pages in a child process and keeps that process's window over the host
 * item. open() starts the child through Session and tells it the parent window and the place;
 * load() then sends an address, and window moves or viewport changes send a new place. Lines
 * coming back go from read() to take(), and titles and aborts pass through report(), which posts
 * them to the event loop. dispose() raises generation_, which voids notices already posted, and a
 * child still running is handed to Ending. open() disposes first, so there is at most one session.
 */
#include "ui/webview/WebSignInView.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include "ui/webview/AddressPolicy.h"
#include "ui/webview/SignInProtocol.h"

namespace vantor::ui::webview {

// One sign-in's helper process. It goes when the sign-in goes: its input is closed, which the
// helper takes as the end; one that has not gone a few seconds later is killed.
namespace {

// A helper asked to end, held until it has: killed if it takes longer than 5 s, or when the app
// ends first (the application object deletes this then), and waited for, so no helper outlives
// the app and none is left unreaped.
class Ending final : public QObject {
public:
    explicit Ending(QProcess* process) : QObject(QCoreApplication::instance()), process_(process)
    {
        process_->setParent(nullptr);
        QObject::connect(process_, &QProcess::finished, this, &QObject::deleteLater);
        // With this object as context the timer lapses if the helper finishes sooner, so process_
        // is not touched after its deletion.
        QTimer::singleShot(5000, this, [this] { process_->kill(); });
    }
    ~Ending() override
    {
        // Cut first, since the wait below can emit finished, which would schedule a deletion of an
        // object already being destroyed.
        QObject::disconnect(process_, nullptr, this, nullptr);
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(2000);
        }
        delete process_;
    }

private:
    QProcess* process_;
};

}  // namespace

class WebSignInView::Session final : public QObject {
    Q_OBJECT
public:
    Session(WebSignInView& view, const QString& helper) : view_(view), process_(new QProcess)
    {
        process_->setInputChannelMode(QProcess::ManagedInputChannel);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process_, &QProcess::readyReadStandardOutput, this, &Session::read);
        QObject::connect(process_, &QProcess::finished, this, [this] { gone(); });
        QObject::connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) gone();
        });
        // Started after the connections are made, because a failed start may be signalled from
        // within this call.
        process_->start(helper, {});
    }

    ~Session() override
    {
        // From here the helper's end is expected: without this, its finished signal would reach
        // gone() on a destroyed session.
        QObject::disconnect(process_, nullptr, this, nullptr);
        QProcess* process = process_;
        if (process->state() == QProcess::NotRunning) {
            delete process;
            return;
        }
        process->closeWriteChannel();
        new Ending(process);
    }

    void send(const QByteArray& word, const QString& argument = {})
    {
        // While the process is still starting, QProcess buffers what is written, so open() can
        // send lines without waiting for the hello.
        if (process_->state() != QProcess::NotRunning) process_->write(protocol::encode(word, argument));
    }

    std::int64_t pid() const { return process_->processId(); }

    QPointer<QWindow> watched;  // the app's window whose moves the helper's window follows

private:
    void read()
    {
        buffer_ += process_->readAllStandardOutput();
        protocol::takeLines(buffer_, [this](const protocol::Line& line) { take(line); });
    }

    void take(const protocol::Line& line)
    {
        if (line.word == protocol::kHello) {
            if (line.argument != QString::number(protocol::kVersion)) {
                qWarning("sign-in helper: protocol %s, not %d", qPrintable(line.argument), protocol::kVersion);
                end(Abort::ViewFailed);
            }
            return;
        }
        if (line.word == "title") {
            if (said_) return;
            // The capture refers to the view, not to this session, so the notice may outlive the
            // session; report() checks that the view still lives.
            view_.report([&view = view_, text = line.argument.toStdString()] {
                if (view.onTitle_) view.onTitle_(text);
            });
            return;
        }
        if (line.word == "ended") {
            end(line.argument == QLatin1String("closed") ? Abort::ClosedByUser : Abort::LoadFailed);
            return;
        }
        if (view_.onHelperLine_) view_.onHelperLine_(line.word, line.argument);
    }

    // The helper went without saying why: it crashed, was killed or could not start.
    void gone()
    {
        // Output still in the pipe is read first: a last "ended closed" line then reports
        // ClosedByUser, and the ViewFailed below does nothing because said_ is set.
        read();
        end(Abort::ViewFailed);
    }

    void end(Abort why)
    {
        if (said_) return;
        said_ = true;
        view_.report([&view = view_, why] {
            if (view.onAbort_) view.onAbort_(why);
        });
    }

    WebSignInView& view_;
    QProcess* process_;
    QByteArray buffer_;
    bool said_ = false;  // the view has ended: nothing more of it reaches the logic
};

WebSignInView::WebSignInView(platform::EventLoop& loop, QQuickItem* host, QString helper)
    : loop_(loop), host_(host), helper_(std::move(helper))
{
}

WebSignInView::~WebSignInView()
{
    *alive_ = false;
    session_.reset();
}

QString WebSignInView::helperPath()
{
    QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vantor-signin");
    if (QFileInfo(beside).isExecutable()) return beside;
#ifdef VANTOR_SIGNIN_BUILT
    return QStringLiteral(VANTOR_SIGNIN_BUILT);
#else
    // Returned even when nothing executable is there; the start then fails and the sign-in ends
    // with ViewFailed.
    return beside;
#endif
}

void WebSignInView::setHost(QQuickItem* host)
{
    host_ = host;
}

void WebSignInView::setUnitScale(double scale)
{
    // Zero, negative and NaN scales all fail the comparison and become 1.0.
    scale_ = scale > 0 ? scale : 1.0;
    place();
}

void WebSignInView::report(std::function<void()> notice)
{
    // The generation is copied at posting time: a title posted in generation 1 is dropped once
    // dispose() has made it 2. The weak pointer is tested before generation_, which is a member of
    // a view that may be gone.
    loop_.post([alive = std::weak_ptr<bool>(alive_), this, generation = generation_, notice = std::move(notice)] {
        const auto living = alive.lock();
        if (living && *living && generation == generation_) notice();
    });
}

void WebSignInView::open(const platform::Viewport& viewport, std::function<void(const std::string& title)> onTitle)
{
    dispose();
    viewport_ = viewport;
    onTitle_ = std::move(onTitle);
    QQuickWindow* window = host_ ? host_->window() : nullptr;
    if (!window) {
        // Nowhere to show the provider's pages: the sign-in cannot go on.
        report([this] {
            if (onAbort_) onAbort_(Abort::LoadFailed);
        });
        return;
    }
    session_ = std::make_unique<Session>(*this, helper_);
    session_->send("parent", QString::number(window->winId()));
    session_->watched = window;
    // The session is the context object, so these connections end with it and do not pile up on
    // the window over several sign-ins.
    QObject::connect(window, &QWindow::xChanged, session_.get(), [this] { place(); });
    QObject::connect(window, &QWindow::yChanged, session_.get(), [this] { place(); });
    place();
}

void WebSignInView::place()
{
    // Without a session or a window this does nothing, so the setters may call it at any time.
    if (!session_ || !host_ || !host_->window()) return;
    // Viewport units become host item units, then scene and screen coordinates. A viewport at
    // 10,20 of 300 by 400 with scale 2 is 20,40 of 600 by 800 in the host; with the host at the
    // scene's origin and the window's content at 100,50 on screen, the line sent is "place 120 90
    // 600 800".
    const QRectF stage = host_->mapRectToScene(
        QRectF(viewport_.x * scale_, viewport_.y * scale_, viewport_.width * scale_, viewport_.height * scale_));
    const QPoint topLeft = host_->window()->mapToGlobal(stage.topLeft().toPoint());
    session_->send("place", QStringLiteral("%1 %2 %3 %4")
                                .arg(topLeft.x())
                                .arg(topLeft.y())
                                .arg(qRound(stage.width()))
                                .arg(qRound(stage.height())));
}

void WebSignInView::setViewport(const platform::Viewport& viewport)
{
    viewport_ = viewport;
    place();
}

void WebSignInView::load(const std::string& url)
{
    if (!session_) return;
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!isAllowedAddress(address)) {
        // Not a page the sign-in shows (the engine would drop some of these without a word).
        report([this] {
            if (onAbort_) onAbort_(Abort::LoadFailed);
        });
        return;
    }
    session_->send("load", address.toString(QUrl::FullyEncoded));
}

void WebSignInView::dispose()
{
    ++generation_;
    onTitle_ = nullptr;
    // Destroying the session disconnects it first, so a disposed view reports no abort. onAbort_
    // is kept for the next open(), unlike onTitle_, which each open() sets anew.
    session_.reset();
}

void WebSignInView::setOnAbort(std::function<void(Abort)> onAbort)
{
    onAbort_ = std::move(onAbort);
}

std::int64_t WebSignInView::helperPid() const
{
    return session_ ? session_->pid() : 0;
}

void WebSignInView::sendToHelper(const QByteArray& word, const QString& argument)
{
    if (session_) session_->send(word, argument);
}

void WebSignInView::setOnHelperLine(std::function<void(const QByteArray&, const QString&)> onLine)
{
    onHelperLine_ = std::move(onLine);
}

}  // namespace vantor::ui::webview

#include "WebSignInView.moc"
