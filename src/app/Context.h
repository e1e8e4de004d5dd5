#pragma once
// What every component of the app is built with: the App state, the ports and the settings.
#include "app/AppConfig.h"
#include "app/AppState.h"
#include "platform/Platform.h"

namespace vantor::app {

struct Context {
    AppState& state;
    platform::Platform& platform;
    const AppConfig& config;
};

}  // namespace vantor::app
