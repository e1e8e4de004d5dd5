#pragma once
// The run control: a press on a list entry becomes a run, and doMagic picks its way on.
#include "account/RefreshToken.h"
#include "account/SignIn.h"
#include "app/Composition.h"
#include "core/Context.h"
#include "core/Run.h"

namespace vantor::app {

// Accepts or ignores list presses and continues a run in one of its three ways.
class RunControl {
public:
    RunControl(core::Context context, core::Run& run, Composition& composition, account::RefreshToken& token,
               account::SignIn& signIn)
        : c_(context), run_(run), composition_(composition), token_(token), signIn_(signIn)
    {
    }

    void listPressed(int size);
    // Re-compose, sign in, or refresh. Until the keychain has said whether a token is stored,
    // the choice between the last two waits for its answer (never blocking the event thread).
    void doMagic();

private:
    core::Context c_;
    core::Run& run_;
    Composition& composition_;
    account::RefreshToken& token_;
    account::SignIn& signIn_;
    core::Alive alive_;
};

}  // namespace vantor::app
