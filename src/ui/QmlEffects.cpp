/*
 * Ties effect names to QML animations and reports their start and end to the listener. attach()
 * must come first: it finds the animations and gives each a Relay, and until then play() does
 * nothing. A Relay's slots lead to started() and ended(), which post to the event loop instead of
 * calling the listener from within the animation's signal.
 */
#include "ui/QmlEffects.h"

#include <QMetaMethod>

#include "ui/ScreenLayout.h"

namespace vantor::ui {

// Carries one animation's started() and finished() signals to the effects.
class QmlEffects::Relay final : public QObject {
    Q_OBJECT
public:
    Relay(QmlEffects& effects, std::string name, QObject* animation)
        : effects_(effects), name_(std::move(name)), animation_(animation)
    {
        // The animation is known only as a QObject, so its signals are looked up by signature at
        // run time.
        const QMetaObject* meta = animation->metaObject();
        const QMetaMethod started = meta->method(meta->indexOfSignal("started()"));
        const QMetaMethod finished = meta->method(meta->indexOfSignal("finished()"));
        const QMetaObject* self = metaObject();
        connect(animation, started, this, self->method(self->indexOfSlot("onStarted()")));
        connect(animation, finished, this, self->method(self->indexOfSlot("onFinished()")));
    }
    QObject* animation() const { return animation_; }

public slots:
    void onStarted() { effects_.started(name_); }
    void onFinished() { effects_.ended(name_); }

private:
    QmlEffects& effects_;
    std::string name_;
    // Turns null when the screen destroys the animation, so play() skips it instead of calling a
    // dead object.
    QPointer<QObject> animation_;
};

QmlEffects::QmlEffects(platform::EventLoop& loop) : loop_(loop) {}

QmlEffects::~QmlEffects()
{
    *alive_ = false;
}

std::vector<std::string> QmlEffects::attach(QObject* root)
{
    // Destroying the old relays also drops their connections, so attaching again does not report
    // an effect twice.
    relays_.clear();
    std::vector<std::string> missing;
    for (std::string_view name : kEffectNames) {
        QObject* animation = root ? root->findChild<QObject*>(QString::fromLatin1(name.data(), name.size())) : nullptr;
        if (!animation || animation->metaObject()->indexOfSignal("finished()") < 0 ||
            animation->metaObject()->indexOfMethod("restart()") < 0) {
            missing.emplace_back(name);
            continue;
        }
        relays_.emplace(std::string(name), std::make_unique<Relay>(*this, std::string(name), animation));
    }
    return missing;
}

QObject* QmlEffects::animation(std::string_view effect) const
{
    auto it = relays_.find(effect);
    return it == relays_.end() ? nullptr : it->second->animation();
}

namespace {

// Swaps the suffix: "tipIn" loses two characters and becomes "tipOut". A name with neither suffix
// gives an empty string, which finds no relay.
std::string counterpart(std::string_view effect)
{
    if (effect.ends_with("In")) return std::string(effect.substr(0, effect.size() - 2)) + "Out";
    if (effect.ends_with("Out")) return std::string(effect.substr(0, effect.size() - 3)) + "In";
    return {};
}

}  // namespace

void QmlEffects::play(std::string_view effect)
{
    if (QObject* other = animation(counterpart(effect))) QMetaObject::invokeMethod(other, "stop");
    if (QObject* animation = this->animation(effect)) QMetaObject::invokeMethod(animation, "restart");
}

void QmlEffects::started(const std::string& name)
{
    // The lambda shares the flag, so an event still queued when this object dies reads false and
    // leaves `this` alone. The listener is read on delivery, not when posting.
    loop_.post([this, alive = alive_, name] {
        if (*alive && listener_) listener_->effectStarted(name);
    });
}

void QmlEffects::ended(const std::string& name)
{
    loop_.post([this, alive = alive_, name] {
        if (*alive && listener_) listener_->effectEnded(name);
    });
}

}  // namespace vantor::ui

#include "QmlEffects.moc"
