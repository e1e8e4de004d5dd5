#include "launch/StartUp.h"

namespace vantor::launch {

void postStartUpStages(platform::EventLoop& loop, app::App& app, std::function<void()> done)
{
    loop.post([&app] { app.application1_initializeHandler(); });
    // A container is created before the application that holds it is complete.
    loop.post([&app] { app.huh_creationCompleteHandler(); });
    loop.post([&app] { app.application1_creationCompleteHandler(); });
    if (done) loop.post(std::move(done));
}

}  // namespace vantor::launch
