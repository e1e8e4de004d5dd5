#pragma once
// Shared pieces of the Qt port tests: waiting on the real event loop. The small HTTP server on
// 127.0.0.1 is LoopbackServer.h, apart, so that only the tests that serve include cpp-httplib.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "platform/ImageLoader.h"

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

// One photo through `loader`, waited for: what it decoded to, and whether its reply was told as
// arrived, which never comes inside load() nor after the decode's end.
struct Loaded {
    platform::ImageLoad load;
    bool arrived = false;
};

inline Loaded loadAndWait(platform::ImageLoader& loader, const std::string& url, int keepSide)
{
    std::optional<platform::ImageLoad> result;
    bool arrived = false;
    platform::ImageReplies replies;
    replies.arrived = [&] {
        EXPECT_FALSE(result.has_value()) << "arrived after its decode";
        arrived = true;
    };
    replies.done = [&](platform::ImageLoad load) { result = std::move(load); };
    loader.load(url, keepSide, replies);
    EXPECT_FALSE(arrived || result.has_value()) << "answered inside load()";
    EXPECT_TRUE(runUntil([&] { return result.has_value(); }));
    return {result.value_or(platform::ImageLoad{}), arrived};
}

}  // namespace vantor::qt::test
