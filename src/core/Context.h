#pragma once
// What every component of the app is built with: the App state, the ports and the settings.
#include "core/AppConfig.h"
#include "core/AppState.h"
#include "platform/Platform.h"

namespace vantor::core {

struct Context {
    AppState& state;
    platform::Platform& platform;
    const AppConfig& config;
};

}  // namespace vantor::core
