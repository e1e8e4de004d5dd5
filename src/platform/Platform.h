#pragma once
// The bundle of ports the logic is built with.
#include "platform/EventLoop.h"
#include "platform/Http.h"
#include "platform/ImageLoader.h"
#include "platform/Outputs.h"
#include "platform/Random.h"
#include "platform/RunListener.h"
#include "platform/Screen.h"
#include "platform/SignInView.h"
#include "platform/Stores.h"

namespace vantor::platform {

struct Platform {
    EventLoop& loop;
    Screen& screen;
    Effects& effects;
    SettingsStore& settings;
    SecretStore& secrets;
    Http& http;
    ImageLoader& images;
    SignInView& signIn;
    Gallery& gallery;
    ShareSheet& shareSheet;
    RatingPrompt& rating;
    Browser& browser;
    Random& random;
    RunListener& runs;  // told how runs go and end
    RefreshLock& refreshLock;
};

}  // namespace vantor::platform
