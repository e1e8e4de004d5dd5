#include "oauth/Authority.h"

#include "vantor/service/Service.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Crypto.h"

namespace vantor::service {

namespace {

constexpr const char* kOob = "urn:ietf:wg:oauth:2.0:oob";
// Scopes a client may ask for besides the login scope.
constexpr const char* kAlsoAllowed[] = {"https://www.googleapis.com/auth/plus.me"};

std::string hashHex(std::string_view token)
{
    return toHex(sha256(token));
}

TokenReply error(int status, const char* code, std::string description)
{
    TokenReply r;
    r.status = status;
    r.body["error"] = code;
    r.body["error_description"] = std::move(description);
    return r;
}

std::set<std::string> words(const std::string& text)
{
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.insert(w);
    return out;
}

bool isUnreservedText(const std::string& s)
{
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

// An exclusive lock of the state file's lock file (beside it), held while it lives. Blocks
// until every other holder, in this process or another, has let go.
class Authority::FileLock {
public:
    explicit FileLock(const std::filesystem::path& stateFile)
    {
        if (stateFile.empty()) return;
        const std::string name = stateFile.string() + ".lock";
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) throw std::runtime_error("cannot open " + name + ": " + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                throw std::runtime_error("cannot lock " + name + ": " + std::strerror(errno));
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing lets go of the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_ = -1;
};

Authority::Authority(AuthoritySettings settings) : settings_(std::move(settings))
{
    if (settings_.stateFile.empty()) {
        addressKey_ = randomBytes(32);
        return;
    }
    FileLock lock(settings_.stateFile);
    auto state = readStateFile();
    if (!state) throw UnreadableStateFile(settings_.stateFile.string() + ": not a state file of this service");
    adoptGrants(std::move(state->grants));
    addressKey_ = std::move(state->addressKey);
    if (addressKey_.empty()) {
        // The file's first start (or one from before the key): the key is made once and kept.
        addressKey_ = randomBytes(32);
        save();
    }
}

Authority::TimePoint Authority::now() const
{
    return settings_.clock ? settings_.clock() : std::chrono::system_clock::now();
}

std::variant<AuthorizationRequest, AuthorizationError> Authority::checkAuthorization(const Form& query) const
{
    if (!query.valid) return AuthorizationError{400, "invalid_request", "A parameter is malformed or repeated."};
    // Client and redirect first: with either wrong nothing may go back to the client.
    if (!query.has("client_id"))
        return AuthorizationError{400, "invalid_request", "Missing required parameter: client_id"};
    if (query.get("client_id") != settings_.clientId) {
        return AuthorizationError{401, "invalid_client", "The OAuth client was not found."};
    }
    if (query.get("redirect_uri") != kOob) {
        return AuthorizationError{400, "redirect_uri_mismatch",
                                  "The redirect URI in the request does not match the ones registered for the client."};
    }
    if (!query.has("response_type")) {
        return AuthorizationError{400, "invalid_request", "Missing required parameter: response_type"};
    }
    if (query.get("response_type") != "code") {
        return AuthorizationError{400, "unsupported_response_type", "Only response_type=code is supported."};
    }
    const auto scopes = words(query.get("scope"));
    if (scopes.empty()) return AuthorizationError{400, "invalid_request", "Missing required parameter: scope"};
    for (const auto& s : scopes) {
        const bool known = s == settings_.scope ||
                           std::find(std::begin(kAlsoAllowed), std::end(kAlsoAllowed), s) != std::end(kAlsoAllowed);
        if (!known) return AuthorizationError{400, "invalid_scope", "Unknown scope: " + s};
    }
    if (!scopes.count(settings_.scope)) {
        return AuthorizationError{400, "invalid_scope", "The scope must include " + settings_.scope};
    }
    if (query.has("state") && query.get("state").size() > 2048) {
        return AuthorizationError{400, "invalid_request", "The state parameter is too long."};
    }
    const std::string challenge = query.get("code_challenge");
    if (challenge.empty())
        return AuthorizationError{400, "invalid_request", "Missing required parameter: code_challenge"};
    if (query.get("code_challenge_method") != "S256") {
        return AuthorizationError{400, "invalid_request", "code_challenge_method must be S256."};
    }
    if (challenge.size() != 43 || !isUnreservedText(challenge)) {
        return AuthorizationError{400, "invalid_request", "code_challenge is not a S256 challenge."};
    }
    AuthorizationRequest r;
    r.clientId = query.get("client_id");
    r.redirectUri = query.get("redirect_uri");
    r.scope = query.get("scope");
    if (query.has("state")) r.state = query.get("state");
    r.codeChallenge = challenge;
    return r;
}

std::string Authority::holdForConsent(const AuthorizationRequest& request)
{
    std::lock_guard lock(mutex_);
    purgeExpired();
    std::string reference = randomToken();
    held_.insert(reference, Held{request}, now() + settings_.codeLifetime);
    return reference;
}

std::optional<AuthorizationRequest> Authority::takeHeldConsent(const std::string& reference)
{
    std::lock_guard lock(mutex_);
    purgeExpired();  // an ended page is gone before it is looked for
    auto held = held_.take(reference);
    if (!held) return std::nullopt;
    return std::move(held->request);
}

std::string Authority::issueCode(const AuthorizationRequest& request)
{
    std::lock_guard lock(mutex_);
    purgeExpired();
    std::string code = "4/" + randomToken();
    codes_.insert(hashHex(code), Code{request, false, {}}, now() + settings_.codeLifetime);
    return code;
}

TokenReply Authority::token(const Form& form, const std::string& authorizationHeader, const std::string& holder)
{
    if (!form.valid) return error(400, "invalid_request", "A parameter is malformed or repeated.");
    // Client authentication: HTTP Basic (RFC 6749 section 2.3.1) or the form's two fields.
    std::string clientId = form.get("client_id");
    std::string secret = form.get("client_secret");
    const bool basic = startsWithNoCase(authorizationHeader, "Basic ");
    if (basic) {
        const auto decoded = base64Decode(authorizationHeader.substr(6));
        const std::size_t colon = decoded ? decoded->find(':') : std::string::npos;
        if (colon == std::string::npos) return error(400, "invalid_request", "Malformed Basic credentials.");
        const auto id = percentDecode(std::string_view(*decoded).substr(0, colon));
        const auto pass = percentDecode(std::string_view(*decoded).substr(colon + 1));
        if (!id || !pass) return error(400, "invalid_request", "Malformed Basic credentials.");
        if ((form.has("client_id") && clientId != *id) || (form.has("client_secret") && secret != *pass)) {
            return error(400, "invalid_request", "The client authenticated twice with different values.");
        }
        clientId = *id;
        secret = *pass;
    }
    if (clientId.empty()) {
        TokenReply r = error(401, "invalid_client", "The OAuth client was not found.");
        r.basicChallenge = basic;
        return r;
    }
    // Both comparisons run in full, in time independent of where the values differ.
    const bool idOk = constantTimeEqual(clientId, settings_.clientId);
    const bool secretOk = constantTimeEqual(secret, settings_.clientSecret);
    if (!idOk || !secretOk) {
        TokenReply r = error(401, "invalid_client", idOk ? "Unauthorized" : "The OAuth client was not found.");
        r.basicChallenge = basic;
        return r;
    }
    const std::string grantType = form.get("grant_type");
    if (grantType.empty()) return error(400, "invalid_request", "Missing required parameter: grant_type");
    std::lock_guard lock(mutex_);
    if (grantType == "authorization_code") return exchangeCode(form, clientId, holder);
    if (grantType == "refresh_token") return refresh(form, clientId);
    return error(400, "unsupported_grant_type", "Invalid grant_type: " + grantType);
}

TokenReply Authority::exchangeCode(const Form& form, const std::string& clientId, const std::string& holder)
{
    for (const char* field : {"code", "redirect_uri", "code_verifier"}) {
        if (!form.has(field)) return error(400, "invalid_request", std::string("Missing required parameter: ") + field);
    }
    const std::string codeHash = hashHex(form.get("code"));
    const auto ends = codes_.endOf(codeHash);
    Code* code = codes_.find(codeHash);
    if (!code) return error(400, "invalid_grant", "Malformed auth code.");
    FileLock fileLock(settings_.stateFile);
    syncFromFile();
    if (code->used) {
        // A code presented twice may have been stolen: what it gave is withdrawn.
        if (!code->grantId.empty()) {
            revoke(code->grantId);
            save();
        }
        code->grantId.clear();
        return error(400, "invalid_grant", "Code was already redeemed.");
    }
    code->used = true;  // any attempt uses the code up, a failed one included
    if (now() >= *ends) return error(400, "invalid_grant", "Code has expired.");
    if (code->request.clientId != clientId)
        return error(400, "invalid_grant", "The code was issued to another client.");
    if (form.get("redirect_uri") != code->request.redirectUri) {
        return error(400, "invalid_grant",
                     "redirect_uri_mismatch: the redirect URI differs from the authorization request.");
    }
    const std::string verifier = form.get("code_verifier");
    if (verifier.size() < 43 || verifier.size() > 128 || !isUnreservedText(verifier) ||
        !constantTimeEqual(pkceChallenge(verifier), code->request.codeChallenge)) {
        return error(400, "invalid_grant", "Invalid code verifier.");
    }
    const std::string grantId = randomToken(16);
    const std::string refreshToken = "1/" + randomToken();
    Grant grant{nextSerial_++, clientId, code->request.scope, hashHex(refreshToken), {}, holder};
    refreshIndex_[grant.refreshHash] = grantId;
    grants_[grantId] = std::move(grant);
    trimGrants(holder);
    code->grantId = grantId;
    save();
    auto body = issueAccess(grantId, code->request.scope);
    body["refresh_token"] = refreshToken;
    return TokenReply{200, std::move(body), false};
}

TokenReply Authority::refresh(const Form& form, const std::string& clientId)
{
    if (!form.has("refresh_token")) return error(400, "invalid_request", "Missing required parameter: refresh_token");
    if (settings_.refuseRefresh) return error(400, "invalid_grant", "Token has been expired or revoked.");
    const std::string hash = hashHex(form.get("refresh_token"));
    // The file decides: another service on it may have issued, rotated or ended this grant.
    FileLock fileLock(settings_.stateFile);
    syncFromFile();
    const auto found = refreshIndex_.find(hash);
    if (found == refreshIndex_.end()) return error(400, "invalid_grant", "Token has been expired or revoked.");
    const std::string grantId = found->second;
    Grant& grant = grants_.at(grantId);
    if (grant.refreshHash != hash) {
        // A rotated-out token came back: someone else may hold the live one; end the grant.
        revoke(grantId);
        save();
        return error(400, "invalid_grant", "Token has been expired or revoked.");
    }
    if (grant.clientId != clientId) return error(400, "invalid_grant", "The token was issued to another client.");
    std::string scope = grant.scope;
    if (form.has("scope")) {
        const auto granted = words(grant.scope);
        for (const auto& s : words(form.get("scope"))) {
            if (!granted.count(s)) return error(400, "invalid_scope", "The scope exceeds the original grant.");
        }
        scope = form.get("scope");
    }
    auto body = issueAccess(grantId, scope);
    if (settings_.rotateRefreshTokens) {
        const std::string next = "1/" + randomToken();
        grant.retired.push_back(grant.refreshHash);
        if (grant.retired.size() > kMaxRetiredPerGrant) {
            refreshIndex_.erase(grant.retired.front());
            grant.retired.erase(grant.retired.begin());
        }
        grant.refreshHash = hashHex(next);
        refreshIndex_[grant.refreshHash] = grantId;
        save();
        body["refresh_token"] = next;
    }
    return TokenReply{200, std::move(body), false};
}

void Authority::trimGrants(const std::string& holder)
{
    // The oldest grant of `holder`, or of the holder with the most when `holder` is empty.
    const auto oldestOf = [this](const std::string& of) {
        auto oldest = grants_.end();
        for (auto it = grants_.begin(); it != grants_.end(); ++it) {
            if (it->second.holder == of && (oldest == grants_.end() || it->second.serial < oldest->second.serial))
                oldest = it;
        }
        return oldest;
    };
    const auto countOf = [this](const std::string& of) {
        return static_cast<std::size_t>(
            std::count_if(grants_.begin(), grants_.end(), [&](const auto& g) { return g.second.holder == of; }));
    };
    while (countOf(holder) > kMaxGrantsPerClient) revoke(oldestOf(holder)->first);
    while (grants_.size() > kMaxGrants) {
        std::map<std::string, std::size_t> held;
        for (const auto& [id, g] : grants_) ++held[g.holder];
        const auto most = std::max_element(held.begin(), held.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        revoke(oldestOf(most->first)->first);
    }
}

nlohmann::ordered_json Authority::issueAccess(const std::string& grantId, const std::string& scope)
{
    purgeExpired();
    const std::string token = "ya29." + randomToken();
    const std::string hash = hashHex(token);
    for (const auto& [h, a] : access_.insert(hash, Access{grantId, scope}, now() + settings_.accessTokenLifetime)) {
        forgetAccess(h, a);
    }
    auto& ofGrant = accessOfGrant_[grantId];
    ofGrant.push_back(hash);
    if (ofGrant.size() > kMaxAccessPerGrant) {
        access_.erase(ofGrant.front());
        ofGrant.erase(ofGrant.begin());
    }
    nlohmann::ordered_json body;
    body["access_token"] = token;
    body["token_type"] = "Bearer";
    body["expires_in"] = settings_.accessTokenLifetime.count();
    body["scope"] = scope;
    return body;
}

void Authority::forgetAccess(const std::string& hash, const Access& access)
{
    const auto it = accessOfGrant_.find(access.grantId);
    if (it == accessOfGrant_.end()) return;
    std::erase(it->second, hash);
    if (it->second.empty()) accessOfGrant_.erase(it);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): a copy, since a caller may pass a key of grants_
void Authority::revoke(std::string grantId)
{
    const auto it = grants_.find(grantId);
    if (it == grants_.end()) return;
    // The retired hashes stay indexed only while the grant lives; drop them with it.
    refreshIndex_.erase(it->second.refreshHash);
    for (const auto& h : it->second.retired) refreshIndex_.erase(h);
    grants_.erase(it);
    if (const auto a = accessOfGrant_.find(grantId); a != accessOfGrant_.end()) {
        for (const auto& h : a->second) access_.erase(h);
        accessOfGrant_.erase(a);
    }
}

void Authority::purgeExpired()
{
    const TimePoint t = now();
    for (const auto& [hash, access] : access_.purge(t)) forgetAccess(hash, access);
    held_.purge(t);
    // A used code is kept until it expires, so that its reuse is recognised.
    codes_.purge(t);
}

BearerResult Authority::checkBearer(const std::string& authorizationHeader) const
{
    if (authorizationHeader.empty()) return BearerResult::Missing;
    if (!startsWithNoCase(authorizationHeader, "Bearer ")) return BearerResult::Invalid;
    std::string token = authorizationHeader.substr(7);
    while (!token.empty() && token.front() == ' ') token.erase(token.begin());
    std::lock_guard lock(mutex_);
    const std::string hash = hashHex(token);
    const Access* access = access_.find(hash);
    if (!access || now() >= *access_.endOf(hash) || !grants_.count(access->grantId)) return BearerResult::Invalid;
    return words(access->scope).count(settings_.scope) ? BearerResult::Valid : BearerResult::InsufficientScope;
}

std::optional<Authority::State> Authority::readStateFile() const
{
    State state;
    std::error_code ec;
    const auto type = std::filesystem::status(settings_.stateFile, ec).type();
    if (type == std::filesystem::file_type::not_found) return state;       // first start, or removed: no grants
    if (type != std::filesystem::file_type::regular) return std::nullopt;  // a folder, say
    std::ifstream in(settings_.stateFile);
    if (!in) {
        if (std::filesystem::exists(settings_.stateFile)) return std::nullopt;
        return state;
    }
    try {
        const auto doc = nlohmann::json::parse(in);
        for (const auto& g : doc.at("grants")) {
            Grant grant{g.value("serial", std::uint64_t{0}),
                        g.at("client_id").get<std::string>(),
                        g.at("scope").get<std::string>(),
                        g.at("refresh_sha256").get<std::string>(),
                        {},
                        g.value("holder", std::string())};
            for (const auto& r : g.value("retired_sha256", nlohmann::json::array()))
                grant.retired.push_back(r.get<std::string>());
            state.grants[g.at("id").get<std::string>()] = std::move(grant);
        }
        if (const auto key = fromHex(doc.value("address_key", std::string())); key && key->size() == 32)
            state.addressKey = *key;
    } catch (const std::exception& e) {  // not JSON of ours, or not readable (std::ios_base::failure)
        if (settings_.warn)
            settings_.warn(settings_.stateFile.string() + ": not a state file of this service: " + e.what());
        return std::nullopt;
    }
    return state;
}

void Authority::adoptGrants(std::map<std::string, Grant> grants)
{
    grants_ = std::move(grants);
    refreshIndex_.clear();
    for (const auto& [id, grant] : grants_) {
        nextSerial_ = std::max(nextSerial_, grant.serial + 1);
        refreshIndex_[grant.refreshHash] = id;
        for (const auto& r : grant.retired) refreshIndex_[r] = id;
    }
    // Access tokens of grants that ended elsewhere end with them.
    for (auto it = accessOfGrant_.begin(); it != accessOfGrant_.end();) {
        if (grants_.count(it->first)) {
            ++it;
            continue;
        }
        for (const auto& h : it->second) access_.erase(h);
        it = accessOfGrant_.erase(it);
    }
}

void Authority::syncFromFile()
{
    if (settings_.stateFile.empty()) return;
    // An unreadable file keeps what this service knows; the next save writes it whole again.
    if (auto state = readStateFile()) adoptGrants(std::move(state->grants));
}

void Authority::save() const
{
    if (settings_.stateFile.empty()) return;
    // Only hashes of refresh tokens are written; the tokens themselves never touch the disk.
    nlohmann::ordered_json doc;
    doc["version"] = 1;
    // The key of the photo and profile addresses: the file is the owner's alone (mode 0600).
    doc["address_key"] = toHex(addressKey_);
    doc["grants"] = nlohmann::json::array();
    for (const auto& [id, g] : grants_) {
        nlohmann::ordered_json entry;
        entry["id"] = id;
        entry["serial"] = g.serial;
        entry["client_id"] = g.clientId;
        entry["scope"] = g.scope;
        entry["refresh_sha256"] = g.refreshHash;
        entry["retired_sha256"] = g.retired;
        entry["holder"] = g.holder;
        doc["grants"].push_back(std::move(entry));
    }
    const std::string text = doc.dump(2) + "\n";
    const std::string tmp = settings_.stateFile.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::fchmod(fd, 0600) == 0;
        std::size_t done = 0;
        while (ok && done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<std::size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        ok = (::close(fd) == 0) && ok;
        ok = ok && std::rename(tmp.c_str(), settings_.stateFile.c_str()) == 0;
    }
    if (!ok) {
        const std::string reason = std::strerror(errno);
        ::unlink(tmp.c_str());
        if (settings_.warn)
            settings_.warn("cannot write the state file " + settings_.stateFile.string() + ": " + reason);
    }
}

}  // namespace vantor::service
