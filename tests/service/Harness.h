#pragma once
// A service on 127.0.0.1 for one test, an HTTP client for it, and the browser's part of the sign-in.
// The client is cpp-httplib's behind a small face of its own (its calls, as the tests use them):
// only Harness.cpp includes cpp-httplib, not every test file.
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vantor/service/Service.h"

namespace vantor::service::test {

// A header name's case does not matter.
struct CaseBlind {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, CaseBlind>;
using Params = std::multimap<std::string, std::string>;  // a form, sent url-encoded

// A reply as it arrived.
struct Reply {
    int status = 0;
    std::string body;
    Headers headers;
    std::string get_header_value(const std::string& name) const;  // "" without one
};

// A reply, or none when the connection or the exchange failed.
class Result {
public:
    Result() = default;
    explicit Result(Reply reply) : reply_(std::move(reply)) {}
    explicit operator bool() const { return reply_.has_value(); }
    const Reply* operator->() const { return &*reply_; }
    const Reply& operator*() const { return *reply_; }

private:
    std::optional<Reply> reply_;
};

// An HTTP/1.1 client of one host and port (cpp-httplib's), one request at a time.
class Client {
public:
    Client(const std::string& host, int port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Result Get(const std::string& path, const Headers& headers = {});
    Result Post(const std::string& path, const Params& form);
    Result Post(const std::string& path, const Headers& headers, const Params& form);
    Result Post(const std::string& path, const std::string& body, const std::string& contentType);

    void set_keep_alive(bool on);
    void set_tcp_nodelay(bool on);
    void set_interface(const std::string& address);  // the loopback address requests come from
    void set_connection_timeout(int seconds);
    void set_read_timeout(int seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A clock the test moves by hand.
struct ManualClock {
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::mutex mutex;
    std::chrono::system_clock::time_point get()
    {
        std::lock_guard lock(mutex);
        return now;
    }
    void advance(std::chrono::seconds s)
    {
        std::lock_guard lock(mutex);
        now += s;
    }
};

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
};

struct Tokens {
    std::string accessToken;
    std::string refreshToken;
    nlohmann::json reply;
};

// What the browser ends on after Allow or Deny.
struct Decision {
    int status = 0;
    std::string title;  // HTML entities decoded
    std::string body;
};

class Harness {
public:
    explicit Harness(Options options = {}, bool withClock = true);
    ~Harness();

    Service& service() { return *service_; }
    Client& http() { return *client_; }
    ManualClock& clock() { return *clock_; }
    const std::vector<std::string>& logLines();

    // The authorization address with these parameters; "" removes one of the defaults.
    std::string authorizationUrl(const std::map<std::string, std::string>& changes = {}) const;
    // The page, then the form's Allow or Deny, as a browser submits them.
    Decision decide(const std::string& authorizationUrl, bool allow);
    // The consent form's answer as a browser sends it from the page (origin "": this service's).
    Result approve(const std::string& reference, const std::string& decision, const std::string& origin = "");
    // The code of a Success title, percent-decoded once.
    static std::string codeOf(const std::string& title);
    // A whole sign-in: page, Allow, exchange with the verifier. `from`: the loopback address the
    // exchange comes from (another address is another client); null: the harness's own client.
    Tokens signIn(const char* from = nullptr);
    Result token(const Params& form, const char* from = nullptr);
    Params exchangeForm(const std::string& code) const;
    Result people(const std::string& accessToken, const std::string& query = "maxResults=100&orderBy=best");

    std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";  // RFC 7636, Appendix B
    std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<std::vector<std::string>> log_;
    std::shared_ptr<std::mutex> logMutex_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<Client> client_;
    std::vector<std::string> logCopy_;
};

// Splits "Success state=a&code=b" into its values (not decoded).
std::map<std::string, std::string> titleFields(const std::string& title);
std::string percentDecoded(const std::string& text);
std::string htmlUnescape(std::string text);

}  // namespace vantor::service::test
