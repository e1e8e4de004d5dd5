#pragma once
// The people request and `handleComplete2`, which fills the People list and starts the download.
#include <cstdint>

#include "account/Replies.h"
#include "core/Alive.h"
#include "core/Context.h"
#include "core/Run.h"
#include "download/Downloader.h"

namespace vantor::account {

// Asks the people service for the user's people, in its "best" order, at most 100.
class People {
public:
    People(core::Context context, core::Run& run, download::Downloader& downloader)
        : c_(context), run_(run), downloader_(downloader)
    {
    }

    // The access token goes in the Authorization header, never in the address.
    void request(const Tokens& tokens);
    // The people reply (the second reply handler of the network chain, hence the 2).
    void handleComplete2(std::uint64_t series, const platform::HttpResponse& reply);

private:
    core::Context c_;
    core::Run& run_;
    download::Downloader& downloader_;
    core::Alive alive_;
};

}  // namespace vantor::account
