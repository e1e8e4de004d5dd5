#pragma once
#include <QObject>

#include "platform/EventLoop.h"

namespace vantor::qt {

// Posts tasks to the Qt event loop of the thread that created it; each task runs
// later as its own event. Tasks still queued when this object dies are dropped.
class QtEventLoop final : public platform::EventLoop {
public:
    QtEventLoop() = default;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    // Safe to call from any thread; the task runs on the owning thread.
    void post(std::function<void()> task) override;

private:
    QObject context_;
};

}  // namespace vantor::qt
