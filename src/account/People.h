#pragma once
// The people request and `handleComplete2`, which fills the People list and starts the download.
#include <cstdint>

#include "account/Replies.h"
#include "core/Alive.h"
#include "core/Context.h"
#include "core/MessageWindow.h"
#include "core/RunEnding.h"
#include "download/Downloader.h"

namespace vantor::account {

// Asks the people service for the user's people, in its "best" order, at most 100.
class People {
public:
    People(core::Context context, core::MessageWindow& window, core::RunEnding& run, download::Downloader& downloader)
        : c_(context), window_(window), run_(run), downloader_(downloader) {}

    // The access token goes in the Authorization header, never in the address.
    void request(const Tokens& tokens);
    void handleComplete2(std::uint64_t series, const platform::HttpResponse& reply);

private:
    core::Context c_;
    core::MessageWindow& window_;
    core::RunEnding& run_;
    download::Downloader& downloader_;
    core::Alive alive_;
};

}  // namespace vantor::account
