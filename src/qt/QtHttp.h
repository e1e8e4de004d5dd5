#pragma once
#include <chrono>
#include <memory>
#include <unordered_map>

#include <QObject>
#include <QTimer>

class QSocketNotifier;

#include "platform/Http.h"

namespace vantor::qt {

struct QtHttpOptions {
    // A request that receives nothing for this long (no header, no body byte)
    // is abandoned and reported as a network failure.
    std::chrono::milliseconds transferTimeout{30000};
    // However it trickles, a reply (redirects included) that is not whole after
    // this long is abandoned and reported as a network failure. A slow phone
    // network moves the app's largest reply in a few seconds.
    std::chrono::milliseconds replyDeadline{120000};
    int maxRedirects = 5;
};

// HTTP/1.1 with libcurl's multi interface, driven by the Qt event loop of the
// creating thread through socket notifiers: no worker thread, no hop between
// threads. Connections are kept alive and reused across requests. Every answer
// arrives later as an event on the creating thread, never inside send().
//
// - Replies larger than the request's maxBodyBytes (counted after
//   decompression) are aborted and reported as a network failure, whether
//   announced by Content-Length or streamed.
// - TLS and certificate errors are reported as a security failure; none is ever
//   ignored.
// - Only http and https addresses are requested, through no proxy. Redirects
//   are followed to https, or to plain http within the same loopback origin; any
//   other target is refused as a network failure. A redirect to another origin
//   drops the Authorization header; a form POST is never redirected to another
//   origin, since its body carries the credentials.
class QtHttp final : public platform::Http {
public:
    explicit QtHttp(QtHttpOptions options = {});
    ~QtHttp() override;  // abandons what is in flight; those callbacks never run
    QtHttp(const QtHttp&) = delete;
    QtHttp& operator=(const QtHttp&) = delete;

    void send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override;

    const QtHttpOptions& options() const { return options_; }

private:
    struct Transfer;
    struct Watch {  // the notifiers of one socket libcurl watches
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };
    friend struct Curl;

    void start(Transfer& transfer);
    void drive(int socket, int events);
    void finished(Transfer& transfer, int code);
    void redirect(Transfer& transfer, int status);
    void fail(Transfer& transfer, platform::HttpResponse::Outcome outcome, std::string error);
    void complete(Transfer& transfer, platform::HttpResponse response);
    void armWatchdog();
    void checkTimes();
    void failLater(std::function<void(platform::HttpResponse)> done, std::string error);
    // A live transfer that could not be set up fails with `error`, as an event of its own.
    void failSoon(Transfer& transfer, std::string error);

    QtHttpOptions options_;
    void* multi_ = nullptr;                   // the CURLM handle
    QObject context_;                         // owns the notifiers and timers; queued answers run in its name
    QTimer curlTimer_;                        // the single time-out libcurl asks for
    QTimer watchdog_;                         // the silence time-outs and deadlines of the transfers
    std::unordered_map<int, Watch> watches_;  // by socket
    std::unordered_map<Transfer*, std::unique_ptr<Transfer>> live_;
};

// The environment variables that shorten (or lengthen) the silence time-out and
// the whole-reply deadline, in milliseconds, for tests of the whole program;
// unset or invalid: the defaults above.
inline constexpr const char* kTransferTimeoutVariable = "VANTOR_HTTP_TIMEOUT_MS";
inline constexpr const char* kReplyDeadlineVariable = "VANTOR_HTTP_DEADLINE_MS";
QtHttpOptions httpOptionsFromEnvironment();

}  // namespace vantor::qt
