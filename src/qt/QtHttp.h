#pragma once
#include <chrono>
#include <memory>
#include <unordered_set>

#include <QNetworkAccessManager>

#include "platform/Http.h"

namespace vantor::qt {

struct QtHttpOptions {
    // A request that receives nothing for this long (no header, no body byte)
    // is abandoned and reported as a network failure.
    std::chrono::milliseconds transferTimeout{30000};
    int maxRedirects = 5;
};

// HTTP over one QNetworkAccessManager (kept-alive connections, reused across
// requests). Every answer arrives later as an event on the creating thread.
//
// - Replies larger than the request's maxBodyBytes are aborted and reported as
//   a network failure, whether announced by Content-Length or streamed.
// - TLS and certificate errors are reported as a security failure; none is ever
//   ignored.
// - Only http and https addresses are requested. Redirects are followed to https,
//   or to plain http within the same loopback origin; any other target is
//   refused as a network failure. A redirect to another origin drops the
//   Authorization header.
class QtHttp final : public platform::Http {
public:
    explicit QtHttp(QtHttpOptions options = {});
    ~QtHttp() override;  // aborts what is in flight; those callbacks never run
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    void send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override;

    const QtHttpOptions& options() const { return options_; }

private:
    struct Transfer;
    void start(const std::shared_ptr<Transfer>& transfer);
    void finishTransfer(const std::shared_ptr<Transfer>& transfer);
    void redirect(const std::shared_ptr<Transfer>& transfer, int status);
    void fail(const std::shared_ptr<Transfer>& transfer, platform::HttpResponse::Outcome outcome, std::string error);
    void complete(const std::shared_ptr<Transfer>& transfer, platform::HttpResponse response);
    void failLater(std::function<void(platform::HttpResponse)> done, std::string error);

    QtHttpOptions options_;
    QNetworkAccessManager manager_;
    std::unordered_set<std::shared_ptr<Transfer>> live_;
};

// The environment variable that shortens (or lengthens) the transfer time-out,
// in milliseconds, for tests of the whole program; unset or invalid: 30 s.
inline constexpr const char* kTransferTimeoutVariable = "VANTOR_HTTP_TIMEOUT_MS";
QtHttpOptions httpOptionsFromEnvironment();

}  // namespace vantor::qt
