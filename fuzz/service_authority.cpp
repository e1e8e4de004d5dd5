// The OAuth authority fed with parsed parameters, as the service's endpoints hand them over.
// Each line of the input is one request: its first character picks the endpoint, the rest is
// its query or form ("b..." is a bearer header, "B<header>\t<form>" a token request with an
// Authorization header). @CODE@, @VERIFIER@, @REFRESH@ and @ACCESS@ stand for a live code with
// its verifier and for tokens of a grant made beforehand, so the fuzzer reaches the paths behind
// the checks. Invariant: a code is exchanged at most once.
#include "Check.h"

#include <string>
#include <variant>

#include "oauth/Authority.h"
#include "base/Crypto.h"

using namespace vantor;

namespace {

constexpr const char* kClient = "fuzz-client";
constexpr const char* kSecret = "fuzz-secret";
constexpr const char* kScope = "https://www.googleapis.com/auth/plus.login";
constexpr const char* kOob = "urn:ietf:wg:oauth:2.0:oob";
const std::string kVerifier(64, 'v');

void replaceAll(std::string& text, std::string_view from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

service::AuthorizationRequest requestFor()
{
    service::AuthorizationRequest request;
    request.clientId = kClient;
    request.redirectUri = kOob;
    request.scope = kScope;
    request.state = "s";
    request.codeChallenge = service::pkceChallenge(kVerifier);
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    service::AuthoritySettings settings;
    settings.clientId = kClient;
    settings.clientSecret = kSecret;
    settings.scope = kScope;
    settings.rotateRefreshTokens = (data[0] & 1) != 0;
    service::Authority authority(settings);

    // A grant made the ordinary way, and one more code waiting for its exchange.
    service::Form exchange;
    exchange.fields = {{"grant_type", "authorization_code"},
                       {"code", authority.issueCode(requestFor())},
                       {"client_id", kClient},
                       {"client_secret", kSecret},
                       {"redirect_uri", kOob},
                       {"code_verifier", kVerifier}};
    const service::TokenReply granted = authority.token(exchange, "");
    fuzz::check(granted.status == 200, "the ordinary exchange works");
    const std::string code = authority.issueCode(requestFor());
    const std::pair<std::string_view, std::string> standIns[] = {
        {"@CODE@", service::percentEncode(code)},
        {"@VERIFIER@", kVerifier},
        {"@REFRESH@", granted.body["refresh_token"].get<std::string>()},
        {"@ACCESS@", granted.body["access_token"].get<std::string>()}};

    int exchanged = 0;
    std::string_view rest = fuzz::text(data + 1, size - 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) continue;
        for (const auto& [from, to] : standIns) replaceAll(line, from, to);
        const char endpoint = line[0];
        const std::string_view body = std::string_view(line).substr(1);
        if (endpoint == 'a') {
            const auto checked = authority.checkAuthorization(service::parseForm(body));
            if (const auto* request = std::get_if<service::AuthorizationRequest>(&checked)) {
                const std::string reference = authority.holdForConsent(*request);
                fuzz::check(authority.takeHeldConsent(reference).has_value(), "a held consent can be taken");
                fuzz::check(!authority.takeHeldConsent(reference).has_value(), "a consent is taken once");
            }
        } else if (endpoint == 'b') {
            (void)authority.checkBearer(std::string(body));
        } else {
            std::string header;
            std::string_view form = body;
            if (endpoint == 'B') {
                const std::size_t tab = body.find('\t');
                header = std::string(body.substr(0, tab));
                form = tab == std::string_view::npos ? std::string_view{} : body.substr(tab + 1);
            }
            const service::Form parsed = service::parseForm(form);
            const service::TokenReply reply = authority.token(parsed, header);
            if (reply.status == 200 && parsed.get("grant_type") == "authorization_code") {
                fuzz::check(parsed.get("code") == code, "only the live code is exchanged");
                ++exchanged;
            }
        }
    }
    fuzz::check(exchanged <= 1, "a code is exchanged at most once");
    return 0;
}
