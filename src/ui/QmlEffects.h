#pragma once
// The logic's Effects port over QML animations: each named effect is the
// animation with that objectName in the loaded screen. Its start and end reach
// the logic as events of their own.
#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/Screen.h"

namespace vantor::ui {

class QmlEffects final : public platform::Effects {
public:
    explicit QmlEffects(platform::EventLoop& loop);
    ~QmlEffects() override;

    // Finds the named animations under `root`; returns the names it could not find.
    std::vector<std::string> attach(QObject* root);

    void setListener(platform::EffectListener* listener) override { listener_ = listener; }
    // Restarts the animation. Its counterpart ("tipOut" for "tipIn", ...) is stopped first and
    // reports no end: the window or panel ends as the effect asked last leaves it.
    void play(std::string_view effect) override;

    QObject* animation(std::string_view effect) const;

private:
    class Relay;
    void started(const std::string& name);
    void ended(const std::string& name);

    platform::EventLoop& loop_;
    platform::EffectListener* listener_ = nullptr;
    std::map<std::string, std::unique_ptr<Relay>, std::less<>> relays_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vantor::ui
