#include "ui/webview/WebSignInView.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QUrl>
#include <QVariant>

#include "ui/webview/AddressPolicy.h"

namespace vantor::ui::webview {

// One sign-in's page, profile and address filter. The page goes first, then the
// profile it renders with, then the filter the profile consults.
class WebSignInView::Session final : public QObject {
    Q_OBJECT
public:
    Session(WebSignInView& view, QQuickItem& host) : view_(view)
    {
        auto* filter = new AddressFilter;
        profile_ = new QQuickWebEngineProfile;  // no storage name: off the record
        profile_->setOffTheRecord(true);
        profile_->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
        profile_->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
        profile_->setUrlRequestInterceptor(filter);
        QObject::connect(profile_, &QObject::destroyed, [filter] { delete filter; });

        QQmlEngine* engine = qmlEngine(&host);
        if (!engine) return;
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/vantor/webview/SignInPage.qml")));
        QObject* made = component.beginCreate(engine->rootContext());
        item_ = qobject_cast<QQuickItem*>(made);
        if (!item_) {
            qWarning("sign-in page: %s", qPrintable(component.errorString()));
            delete made;
            return;
        }
        item_->setProperty("profile", QVariant::fromValue(static_cast<QObject*>(profile_)));
        item_->setProperty("policy", QVariant::fromValue(static_cast<QObject*>(this)));
        item_->setParentItem(&host);
        item_->setZ(1e6);  // above everything the host holds
        component.completeCreate();
        QObject::connect(item_, SIGNAL(pageTitle(QString)), this, SLOT(pageTitle(QString)));
        QObject::connect(item_, SIGNAL(closed(int)), this, SLOT(closed(int)));
        item_->forceActiveFocus();
    }

    ~Session() override
    {
        QPointer<QQuickItem> item = item_;
        QQuickWebEngineProfile* profile = profile_;
        if (item) {
            item->setVisible(false);
            item->setParentItem(nullptr);
        }
        if (endingNow) {
            delete item.data();
            delete profile;
            return;
        }
        // Each goes in a task of its own, after whatever event is being delivered now: the page
        // first, then the profile it rendered with, then the filter. (deleteLater would wait for
        // the outermost event loop, which a test or a nested loop may never return to.)
        QMetaObject::invokeMethod(
            profile,
            [item, profile] {
                delete item.data();
                QMetaObject::invokeMethod(
                    profile, [profile] { delete profile; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    QQuickItem* item() const { return item_; }

    bool endingNow = false;  // the view itself goes: no event loop may run again to take the page down

public slots:
    // The page asks before each navigation; the profile's filter blocks the rest.
    bool allows(const QUrl& url) const { return isAllowedAddress(url); }

private slots:
    void pageTitle(const QString& title)
    {
        view_.report([&view = view_, text = title.toStdString()] {
            if (view.onTitle_) view.onTitle_(text);
        });
    }
    void closed(int why)
    {
        const Abort abort = why == 0 ? Abort::LoadFailed : Abort::ClosedByUser;
        view_.report([&view = view_, abort] {
            if (view.onAbort_) view.onAbort_(abort);
        });
    }

private:
    WebSignInView& view_;
    QQuickWebEngineProfile* profile_ = nullptr;
    QPointer<QQuickItem> item_;
};

WebSignInView::WebSignInView(platform::EventLoop& loop, QQuickItem* host) : loop_(loop), host_(host) {}

WebSignInView::~WebSignInView()
{
    *alive_ = false;
    if (session_) session_->endingNow = true;
    session_.reset();
}

void WebSignInView::setHost(QQuickItem* host)
{
    host_ = host;
}

void WebSignInView::setUnitScale(double scale)
{
    scale_ = scale > 0 ? scale : 1.0;
    placePage();
}

void WebSignInView::report(std::function<void()> notice)
{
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
    if (host_) session_ = std::make_unique<Session>(*this, *host_);
    if (!session_ || !session_->item()) {
        // Nowhere to show the provider's pages: the sign-in cannot go on.
        report([this] {
            if (onAbort_) onAbort_(Abort::LoadFailed);
        });
        return;
    }
    placePage();
}

void WebSignInView::placePage()
{
    QQuickItem* item = page();
    if (!item) return;
    item->setX(viewport_.x * scale_);
    item->setY(viewport_.y * scale_);
    item->setWidth(viewport_.width * scale_);
    item->setHeight(viewport_.height * scale_);
}

void WebSignInView::setViewport(const platform::Viewport& viewport)
{
    viewport_ = viewport;
    placePage();
}

void WebSignInView::load(const std::string& url)
{
    QQuickItem* item = page();
    if (!item) return;
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!isAllowedAddress(address)) {
        // Not a page the sign-in shows (the engine would drop some of these without a word).
        report([this] {
            if (onAbort_) onAbort_(Abort::LoadFailed);
        });
        return;
    }
    item->setProperty("address", address);
}

void WebSignInView::dispose()
{
    ++generation_;
    onTitle_ = nullptr;
    session_.reset();
}

void WebSignInView::setOnAbort(std::function<void(Abort)> onAbort)
{
    onAbort_ = std::move(onAbort);
}

QQuickItem* WebSignInView::page() const
{
    return session_ ? session_->item() : nullptr;
}

}  // namespace vantor::ui::webview

#include "WebSignInView.moc"
