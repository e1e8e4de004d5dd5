#pragma once
// The refresh lock as a file beside the settings, locked with flock(2): the kernel lets go of it
// when the process ends, however it ends, so a killed run never leaves it held.
#include <chrono>

#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/Stores.h"

namespace vantor::qt {

class QtRefreshLock final : public platform::RefreshLock {
public:
    // `patience`: how long to wait for another process before going on without the lock (longer
    // than a refresh can take: the token request's own deadline).
    explicit QtRefreshLock(QString filePath, std::chrono::milliseconds patience = std::chrono::minutes(3));
    ~QtRefreshLock() override;
    QtRefreshLock(const QtRefreshLock&) = delete;
    QtRefreshLock& operator=(const QtRefreshLock&) = delete;

    void acquire(std::function<void()> then) override;
    void release() override;

    bool held() const { return held_; }

private:
    void tryLock();
    void answer();

    QString filePath_;
    std::chrono::milliseconds patience_;
    int fd_ = -1;
    bool held_ = false;
    std::chrono::steady_clock::time_point waitingSince_;
    std::function<void()> then_;
    QObject context_;
    QTimer retry_;
};

}  // namespace vantor::qt
