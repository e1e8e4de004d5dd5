/*
 * Checks on a real QtEventLoop that posted tasks run later, in order and on the loop's thread, and
 * that destroying the loop discards its queue.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "qt/QtEventLoop.h"

namespace vantor::qt {
namespace {

TEST(QtEventLoop, TasksRunLaterInOrderOnTheLoopsThread)
{
    QtEventLoop loop;
    std::vector<int> ran;
    const auto loopThread = std::this_thread::get_id();
    bool onLoopThread = true;
    loop.post([&] {
        ran.push_back(1);
        loop.post([&] { ran.push_back(3); });  // posted from a task: after everything already queued
    });
    loop.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "a task ran inside post()";

    std::thread other([&] {
        loop.post([&] {
            onLoopThread = std::this_thread::get_id() == loopThread;
            ran.push_back(4);
        });
    });
    other.join();
    ASSERT_TRUE(test::runUntil([&] { return ran.size() == 4; }));
    // Task 4 is queued before the loop first turns, because join() comes first; 3 is queued only
    // once task 1 runs.
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_TRUE(onLoopThread);
}

TEST(QtEventLoop, TasksStillQueuedWhenTheLoopGoesAreDropped)
{
    bool ran = false;
    {
        QtEventLoop loop;
        loop.post([&] { ran = true; });
    }
    // The predicate stays false, so events are processed for the full 50 ms.
    test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vantor::qt
