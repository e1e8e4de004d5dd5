#pragma once
// The OAuth 2.0 authority: the registered client, authorization requests, codes, access and
// refresh tokens, and the state file that lets refresh tokens outlive a restart.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "oauth/Expiring.h"
#include "http/Url.h"

namespace vantor::service {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Live grants (refresh tokens) of one client kept at most; past it that client's oldest stops
// working, as at Google. A client is the peer that exchanged the code (see clientKey), so one
// client's sign-ins never push out another's grant.
inline constexpr std::size_t kMaxGrantsPerClient = 50;
// Live grants of all clients at most; past it the client holding the most gives up its oldest.
inline constexpr std::size_t kMaxGrants = 1000;
// Live access tokens of one grant; past it the oldest stops working.
inline constexpr std::size_t kMaxAccessPerGrant = 20;
// Rotated-out refresh tokens remembered per grant, to recognise a replay.
inline constexpr std::size_t kMaxRetiredPerGrant = 20;
// Consent pages waiting for an answer, and codes not yet expired; past it the oldest go.
inline constexpr std::size_t kMaxHeldConsents = 1000;
inline constexpr std::size_t kMaxCodes = 1000;

struct AuthoritySettings {
    std::string clientId;
    std::string clientSecret;
    std::string scope;  // the login scope; the people feed needs it
    std::chrono::seconds codeLifetime{600};
    std::chrono::seconds accessTokenLifetime{3600};
    bool rotateRefreshTokens = false;
    bool refuseRefresh = false;       // fault switch: every refresh is invalid_grant
    std::filesystem::path stateFile;  // empty: memory only
    Clock clock;
    std::function<void(const std::string&)> warn;
};

// A checked authorization request, ready for the user's decision.
struct AuthorizationRequest {
    std::string clientId;
    std::string redirectUri;
    std::string scope;
    std::optional<std::string> state;
    std::string codeChallenge;
};

// Why an authorization request is refused: shown on the error page, never sent to the client.
struct AuthorizationError {
    int status = 400;
    std::string error;
    std::string description;
};

// A reply of the token endpoint.
struct TokenReply {
    int status = 200;
    nlohmann::ordered_json body;
    bool basicChallenge = false;  // 401 to a client that used HTTP Basic: add WWW-Authenticate
};

enum class BearerResult { Valid, Missing, Invalid, InsufficientScope };

// Thread-safe; all state behind one mutex. Several authorities (in several processes) may share
// one state file: each change of the grants is made under a lock of the file, on the grants as
// the file has them at that moment, so none overwrites what another wrote.
class Authority {
public:
    explicit Authority(AuthoritySettings settings);  // loads the state file; throws when unreadable

    const std::string& clientId() const { return settings_.clientId; }

    std::variant<AuthorizationRequest, AuthorizationError> checkAuthorization(const Form& query) const;

    // A consent waiting for Allow or Deny: an unguessable, single-use reference for the form.
    std::string holdForConsent(const AuthorizationRequest& request);
    std::optional<AuthorizationRequest> takeHeldConsent(const std::string& reference);

    // Issues a single-use code ("4/...") for an allowed request.
    std::string issueCode(const AuthorizationRequest& request);

    // POST /o/oauth2/token: the form, the Authorization header (may be empty) and the client
    // that sent it (the holder of a grant it makes).
    TokenReply token(const Form& form, const std::string& authorizationHeader, const std::string& holder = {});

    // A secret of the state file (made at its first use, 32 octets), or of this start when
    // there is no state file: the key of the addresses that must not be guessed.
    const std::string& addressKey() const { return addressKey_; }

    BearerResult checkBearer(const std::string& authorizationHeader) const;

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct Code {
        AuthorizationRequest request;
        bool used = false;
        std::string grantId;  // set once exchanged
    };
    struct Grant {
        std::uint64_t serial = 0;  // order of issue: the oldest grant goes first past the cap
        std::string clientId;
        std::string scope;
        std::string refreshHash;           // hex SHA-256 of the live refresh token
        std::vector<std::string> retired;  // hashes of rotated-out refresh tokens, oldest first
        std::string holder;                // the client that exchanged the code ("" in older files)
    };
    struct State {
        std::map<std::string, Grant> grants;
        std::string addressKey;  // raw octets; empty in a file written before there was one
    };
    struct Access {
        std::string grantId;
        std::string scope;
    };
    struct Held {
        AuthorizationRequest request;
    };
    class FileLock;

    TimePoint now() const;
    TokenReply exchangeCode(const Form& form, const std::string& clientId, const std::string& holder);
    void trimGrants(const std::string& holder);
    TokenReply refresh(const Form& form, const std::string& clientId);
    nlohmann::ordered_json issueAccess(const std::string& grantId, const std::string& scope);
    void revoke(std::string grantId);  // by value: callers may pass a key of grants_
    void forgetAccess(const std::string& hash, const Access& access);
    void purgeExpired();
    void adoptGrants(std::map<std::string, Grant> grants);
    std::optional<State> readStateFile() const;  // nullopt: unreadable
    void syncFromFile();                         // under the file lock: the grants as the file has them
    void save() const;

    AuthoritySettings settings_;
    mutable std::mutex mutex_;
    Expiring<Code> codes_{kMaxCodes};                                // by hash of the code
    std::map<std::string, Grant> grants_;                            // by grant id
    std::map<std::string, std::string> refreshIndex_;                // refresh hash -> grant id (live and retired)
    Expiring<Access> access_{kMaxGrants * kMaxAccessPerGrant};       // by hash of the access token
    std::map<std::string, std::vector<std::string>> accessOfGrant_;  // grant id -> access hashes, oldest first
    Expiring<Held> held_{kMaxHeldConsents};                          // by consent reference
    std::uint64_t nextSerial_ = 1;
    std::string addressKey_;
};

}  // namespace vantor::service
