#pragma once
// The people request and `handleComplete2`, which fills the People list and hands the run on to
// the download (a step the application object gives it: the downloader is another subsystem's).
#include <cstdint>
#include <functional>

#include "account/Replies.h"
#include "core/Alive.h"
#include "core/Context.h"
#include "core/Run.h"

namespace vantor::account {

// Asks the people service for the user's people, in its "best" order, at most 100.
class People {
public:
    // `peopleArrived` runs when the run has taken the people: the download's start.
    People(core::Context context, core::Run& run, std::function<void()> peopleArrived)
        : c_(context), run_(run), peopleArrived_(std::move(peopleArrived))
    {
    }

    // The access token goes in the Authorization header, never in the address.
    void request(const Tokens& tokens);
    // The people reply (the second reply handler of the network chain, hence the 2).
    void handleComplete2(std::uint64_t series, const platform::HttpResponse& reply);

private:
    core::Context c_;
    core::Run& run_;
    std::function<void()> peopleArrived_;
    core::Alive alive_;
};

}  // namespace vantor::account
