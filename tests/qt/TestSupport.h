#pragma once
// Shared pieces of the Qt port tests: waiting on the real event loop. The small HTTP server on
// 127.0.0.1 is LoopbackServer.h, apart, so that only the tests that serve include cpp-httplib.
#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vantor::qt::test {

// Runs the Qt event loop until `done` holds. The bound only keeps a broken
// build from hanging the suite; it is no statement about speed.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(30))
{
    QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace vantor::qt::test
