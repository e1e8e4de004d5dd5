#pragma once
// The runtime's start-up stages, in the order a front end runs them: initialize, the content
// group `huh` created, then the application's creation complete. Each is its own event.
#include <functional>

#include "app/App.h"
#include "platform/EventLoop.h"

namespace vantor::launch {

// Posts the three stages on `loop`, then `done` (the front end's first moment of its own).
void postStartUpStages(platform::EventLoop& loop, app::App& app, std::function<void()> done);

}  // namespace vantor::launch
