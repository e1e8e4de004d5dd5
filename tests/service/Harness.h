#pragma once
// A service on 127.0.0.1 for one test, an HTTP client for it, and the browser's part of the sign-in.
#include <httplib.h>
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
    httplib::Client& http() { return *client_; }
    ManualClock& clock() { return *clock_; }
    const std::vector<std::string>& logLines();

    // The authorization address with these parameters; "" removes one of the defaults.
    std::string authorizationUrl(const std::map<std::string, std::string>& changes = {}) const;
    // The page, then the form's Allow or Deny, as a browser submits them.
    Decision decide(const std::string& authorizationUrl, bool allow);
    // The consent form's answer as a browser sends it from the page (origin "": this service's).
    httplib::Result approve(const std::string& reference, const std::string& decision, const std::string& origin = "");
    // The code of a Success title, percent-decoded once.
    static std::string codeOf(const std::string& title);
    // A whole sign-in: page, Allow, exchange with the verifier. `from`: the loopback address the
    // exchange comes from (another address is another client); null: the harness's own client.
    Tokens signIn(const char* from = nullptr);
    httplib::Result token(const httplib::Params& form, const char* from = nullptr);
    httplib::Params exchangeForm(const std::string& code) const;
    httplib::Result people(const std::string& accessToken, const std::string& query = "maxResults=100&orderBy=best");

    std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";  // RFC 7636, Appendix B
    std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<std::vector<std::string>> log_;
    std::shared_ptr<std::mutex> logMutex_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<httplib::Client> client_;
    std::vector<std::string> logCopy_;
};

// Splits "Success state=a&code=b" into its values (not decoded).
std::map<std::string, std::string> titleFields(const std::string& title);
std::string percentDecoded(const std::string& text);
std::string htmlUnescape(std::string text);

}  // namespace vantor::service::test
