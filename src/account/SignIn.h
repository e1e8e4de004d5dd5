#pragma once
// Google sign-in: the interactive authorization-code grant with state and PKCE in the sign-in
// web view, the token refresh, and sign-out.
#include <cstdint>
#include <optional>
#include <string>

#include "account/People.h"
#include "account/RefreshToken.h"
#include "account/Replies.h"
#include "core/Alive.h"
#include "core/Context.h"
#include "core/MessageWindow.h"
#include "core/Run.h"

namespace vantor::account {

// What the provider's out-of-band page title said.
struct TitleAnswer {
    enum class Kind { NotAnAnswer, Success, Denied, Malformed };
    Kind kind = Kind::NotAnAnswer;
    std::optional<std::string> state;
    std::optional<std::string> code;
    std::optional<std::string> error;
};

// Reads "Success state=...&code=..." or "Denied error=...": `&`-separated key=value pairs,
// each value percent-decoded exactly once. Any other title is an ordinary page.
TitleAnswer readTitle(const std::string& title);

// Signs the user in, refreshes the stored token, and signs out.
class SignIn {
public:
    SignIn(core::Context context, core::MessageWindow& window, core::Run& run, RefreshToken& token, People& people)
        : c_(context), window_(window), run_(run), token_(token), people_(people)
    {
    }

    // The second way of doMagic: sign in in the web view, which covers the stage.
    void interactive();
    // The third way: exchange the stored refresh token.
    void refresh();
    // A size change of `huh`: a sign-in in progress follows it.
    void refit();
    // A run was abandoned: take the web view down if it is up.
    void abandoned();

    void signButton_clickHandler();

    // The replies, by the series they were sent in.
    void onTitle(std::uint64_t series, const std::string& title);
    void onAbort(std::uint64_t series, platform::SignInView::Abort why);
    void onCodeExchanged(std::uint64_t series, const platform::HttpResponse& reply);
    // The token refresh's reply (the third handler of the chain's original numbering).
    // `spent`: the refresh token the request carried.
    void handleComplete3(std::uint64_t series, const std::string& spent, const platform::HttpResponse& reply);
    void onGetAccessToken(const Tokens& tokens);

    bool viewShown() const { return viewShown_; }

private:
    void sendRefresh(std::uint64_t series);
    std::string randomToken();
    platform::Viewport wholeStage() const;
    void closeView();

    core::Context c_;
    core::MessageWindow& window_;
    core::Run& run_;
    RefreshToken& token_;
    People& people_;
    bool viewShown_ = false;
    bool awaitingTitle_ = false;
    std::string state_;
    std::string verifier_;
    core::Alive alive_;
};

}  // namespace vantor::account
