#pragma once
// The single event thread. Every port that answers later delivers its answer
// as a posted task, never inside the call that asked.
#include <functional>

namespace vantor::platform {

class EventLoop {
public:
    virtual ~EventLoop() = default;
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace vantor::platform
