#include "account/SignIn.h"

#include "account/Crypto.h"
#include "core/Controls.h"

namespace vantor::account {
namespace {

constexpr std::size_t kRandomBytes = 32;  // 256 bits: a 43-character state or PKCE verifier

// The result points into answer, so it is valid only as long as answer is. Null means a key that
// is not kept.
std::optional<std::string>* slotFor(TitleAnswer& answer, std::string_view key)
{
    if (key == "state") return &answer.state;
    if (key == "code") return &answer.code;
    if (key == "error") return &answer.error;
    return nullptr;
}

}  // namespace

// "Success state=a%20b&code=4%2F0" gives state "a b" and code "4/0". The prefixes include their
// trailing space, so a page titled just "Success" is not an answer.
TitleAnswer readTitle(const std::string& title)
{
    static constexpr std::string_view kSuccess = "Success ";
    static constexpr std::string_view kDenied = "Denied ";
    TitleAnswer answer;
    std::string_view rest(title);
    if (rest.starts_with(kSuccess)) {
        answer.kind = TitleAnswer::Kind::Success;
        rest.remove_prefix(kSuccess.size());
    } else if (rest.starts_with(kDenied)) {
        answer.kind = TitleAnswer::Kind::Denied;
        rest.remove_prefix(kDenied.size());
    } else {
        return answer;
    }

    // Returned in place of answer on bad input, so the fields read before the error never reach
    // the caller.
    TitleAnswer malformed;
    malformed.kind = TitleAnswer::Kind::Malformed;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        // For the last pair amp is npos, and substr then takes all that is left.
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        // Doubled or trailing separators are harmless: "state=a&&code=b&" reads as two pairs.
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return malformed;
        // Only the first '=' splits, so a value may contain more of them. Decoding comes before
        // the key lookup, so a broken escape under an unknown key also makes the title malformed.
        std::optional<std::string> value = percentDecode(pair.substr(eq + 1));
        if (!value) return malformed;
        if (std::optional<std::string>* slot = slotFor(answer, pair.substr(0, eq))) {
            if (slot->has_value()) return malformed;  // a key twice: which one would we trust?
            *slot = std::move(value);
        }
    }
    return answer;
}

std::string SignIn::randomToken()
{
    const std::vector<std::uint8_t> bytes = c_.platform.random.bytes(kRandomBytes);
    return base64url(bytes);
}

platform::Viewport SignIn::wholeStage() const
{
    const platform::Size stage = c_.platform.screen.stageSize();
    return platform::Viewport{0, 0, stage.width, stage.height};
}

void SignIn::closeView()
{
    // Callers need not know whether a view is up. The flag drops before dispose(), so a nested
    // call would do nothing.
    if (!viewShown_) return;
    viewShown_ = false;
    c_.platform.signIn.dispose();
}

void SignIn::abandoned()
{
    // Cleared even when no view is shown, so a title or abort still on its way is ignored.
    awaitingTitle_ = false;
    closeView();
}

void SignIn::refit()
{
    if (viewShown_) c_.platform.signIn.setViewport(wholeStage());
}

void SignIn::interactive()
{
    // Both values are new for each attempt: the state ties the answer to this request, and the
    // verifier ties the code exchange to the challenge sent below.
    state_ = randomToken();
    verifier_ = randomToken();
    const std::uint64_t series = run_.series();

    closeView();  // a fresh view replaces any earlier one
    // The callbacks and both flags are in place before load(), so an early failure or title finds
    // the attempt ready to receive it.
    c_.platform.signIn.setOnAbort(
        alive_.guard([this, series](platform::SignInView::Abort why) { onAbort(series, why); }));
    c_.platform.signIn.open(wholeStage(),
                            alive_.guard([this, series](const std::string& title) { onTitle(series, title); }));
    viewShown_ = true;
    awaitingTitle_ = true;

    // Only the first parameter needs withQuery(), which picks "?" or "&"; after it the address has
    // a query, so the rest append "&" directly.
    std::string url = withQuery(c_.config.AUTH_URL, "response_type=code");
    url += "&client_id=" + percentEncode(c_.config.APP_ID);
    url += "&redirect_uri=" + percentEncode(core::APP_URL);
    url += "&scope=" + percentEncode(c_.config.LOGIN_SCOPE);
    url += "&state=" + percentEncode(state_);
    url += "&code_challenge=" + percentEncode(pkceChallenge(verifier_));
    url += "&code_challenge_method=S256";
    c_.platform.signIn.load(url);
}

void SignIn::onTitle(std::uint64_t series, const std::string& title)
{
    if (series != run_.series() || !awaitingTitle_) return;
    const TitleAnswer answer = readTitle(title);
    // The view stays open and awaitingTitle_ stays set, so the titles of later pages are still
    // read.
    if (answer.kind == TitleAnswer::Kind::NotAnAnswer) return;  // one of the provider's own pages

    awaitingTitle_ = false;
    closeView();
    if (answer.kind == TitleAnswer::Kind::Denied) {
        run_.fail(core::Message::SignInDenied);
        return;
    }
    // The answer must echo the state of our request: anything else was not asked for by us.
    if (answer.kind != TitleAnswer::Kind::Success || answer.state != state_ || !answer.code || answer.code->empty()) {
        // A malformed title ends here too, as does one with no state, since an empty optional
        // never equals state_.
        run_.fail(core::Message::SignInFailed);
        return;
    }

    platform::HttpRequest req;
    req.method = platform::HttpRequest::Method::PostForm;
    req.url = c_.config.TOKEN_URL;
    req.form = {
        {"grant_type", "authorization_code"},    {"code", *answer.code},          {"client_id", c_.config.APP_ID},
        {"client_secret", c_.config.APP_SECRET}, {"redirect_uri", core::APP_URL}, {"code_verifier", verifier_},
    };
    // A verifier serves one exchange; the next interactive() makes another.
    verifier_.clear();
    c_.platform.http.send(std::move(req), alive_.guard([this, series](const platform::HttpResponse& reply) {
        onCodeExchanged(series, reply);
    }));
}

void SignIn::onAbort(std::uint64_t series, platform::SignInView::Abort why)
{
    if (series != run_.series() || !awaitingTitle_) return;
    awaitingTitle_ = false;
    closeView();
    switch (why) {
    case platform::SignInView::Abort::LoadFailed: run_.fail(core::Message::NetworkFailure); return;
    case platform::SignInView::Abort::ClosedByUser: run_.fail(core::Message::SignInDenied); return;
    case platform::SignInView::Abort::ViewFailed: run_.fail(core::Message::SignInFailed); return;
    }
}

void SignIn::onCodeExchanged(std::uint64_t series, const platform::HttpResponse& reply)
{
    if (series != run_.series()) return;
    auto result = readTokenReply(reply);
    if (const TokenFailure* failure = std::get_if<TokenFailure>(&result)) {
        // A refused code is a failed sign-in, not an expired stored token.
        run_.fail(failure->invalidGrant ? core::Message::SignInFailed : failure->message);
        return;
    }
    onGetAccessToken(std::get<Tokens>(result));
}

void SignIn::onGetAccessToken(const Tokens& tokens)
{
    people_.request(tokens);
    // Without a refresh token in the reply, whatever is stored stays as it is.
    if (tokens.refreshToken) token_.store(*tokens.refreshToken);
    run_.signedIn();
}

void SignIn::refresh()
{
    // One refresh of a kept sign-in at a time among the app's processes, with the token as the
    // keychain has it once the lock is held: the process before may have spent the one read at
    // start and kept the provider's next.
    const std::uint64_t series = run_.series();
    c_.platform.refreshLock.acquire(alive_.guard([this, series] {
        if (series != run_.series()) return c_.platform.refreshLock.release();
        token_.reread(alive_.guard([this, series] {
            if (series != run_.series()) return c_.platform.refreshLock.release();
            if (!token_.token()) {
                // Signed out by another process meanwhile: a sign-in of this run's own.
                c_.platform.refreshLock.release();
                return interactive();
            }
            sendRefresh(series);
        }));
    }));
}

void SignIn::sendRefresh(std::uint64_t series)
{
    platform::HttpRequest req;
    req.method = platform::HttpRequest::Method::PostForm;
    req.url = c_.config.TOKEN_URL;
    req.form = {
        {"refresh_token", token_.token().value_or("")},
        {"grant_type", "refresh_token"},
        {"client_id", c_.config.APP_ID},
        {"client_secret", c_.config.APP_SECRET},
    };
    c_.platform.http.send(
        std::move(req),
        alive_.guard([this, series, spent = token_.token().value_or("")](const platform::HttpResponse& reply) {
            handleComplete3(series, spent, reply);
        }));
}

void SignIn::handleComplete3(std::uint64_t series, const std::string& spent, const platform::HttpResponse& reply)
{
    platform::RefreshLock& lock = c_.platform.refreshLock;
    auto result = readTokenReply(reply);
    const TokenFailure* failure = std::get_if<TokenFailure>(&result);
    if (failure && failure->invalidGrant) {
        // The provider no longer accepts the token: forgotten, so that the next press signs in
        // anew, unless the keychain holds another by now (a cancelled run's too). The run ends
        // once the keychain is done, so that a front end that ends with the run ends after it.
        token_.forgetRejected(spent, alive_.guard([this, series, message = failure->message] {
            if (series == run_.series()) run_.fail(message);
        }),
                              [&lock] { lock.release(); });
        return;
    }
    if (!failure && std::get<Tokens>(result).refreshToken && std::get<Tokens>(result).refreshToken != spent) {
        // A provider that rotates refresh tokens sends a new one: kept before the next process
        // may refresh (a cancelled run's too: the spent one is no use any more).
        token_.store(*std::get<Tokens>(result).refreshToken, [&lock] { lock.release(); });
    } else {
        lock.release();
    }
    if (series != run_.series()) return;
    if (failure) {
        run_.fail(failure->message);
        return;
    }
    people_.request(std::get<Tokens>(result));
}

void SignIn::signButton_clickHandler()
{
    for (const core::ListEntry& e : core::listEntries()) c_.platform.screen.setBackgroundColor(e.rec, core::kPlain);
    if (!token_.token()) {
        window_.show(core::Message::AlreadySignedOut);
        c_.platform.runs.signedOut(platform::SignOut::AlreadySignedOut);
        return;
    }
    token_.forget(c_.platform.refreshLock);
    window_.setTexts(core::Message::SignedOut);
    run_.signOut();
    c_.platform.effects.play("moreOut");
    window_.playIn();
    c_.platform.runs.signedOut(platform::SignOut::Done);
}

}  // namespace vantor::account
