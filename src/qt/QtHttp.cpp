#include "qt/QtHttp.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <QUrl>

#include "core/Config.h"

namespace vantor::qt {

using platform::HttpRequest;
using platform::HttpResponse;
using Clock = std::chrono::steady_clock;

struct QtHttp::Transfer {
    HttpRequest request;
    std::function<void(HttpResponse)> done;
    QUrl url;  // the address asked now; changes with each redirect
    int redirects = 0;
    Clock::time_point deadline;            // the whole reply, redirects included
    std::chrono::milliseconds allowed{0};  // the time from the start to the deadline
    Clock::time_point lastByte;            // or the start of the request

    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string form;  // the encoded body of a POST; libcurl reads it in place
    char errorText[CURL_ERROR_SIZE] = {};

    // The reply being read.
    int status = 0;
    platform::Fields headers;
    std::string body;
    std::string refusal;  // why a callback stopped the transfer, if one did

    // Leaves the transfer ready for another start(), and does nothing harmful when called twice.
    // The handle leaves the multi handle before it is cleaned up, and the header list is freed
    // last because the handle refers to it until then. Not to be called from inside a libcurl
    // callback.
    void releaseEasy(CURLM* multi)
    {
        if (easy != nullptr) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        curl_slist_free_all(headerList);
        headerList = nullptr;
    }
};

namespace {

// A missing port counts as the scheme's default, so https with no port equals https on 443, while
// http and https on the same host differ.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isHttpAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// A redirect may lead to https anywhere, or stay on plain http within the same
// loopback origin (the local service); nothing else. A form POST carries the
// app's credentials in its body and stays within its origin.
bool redirectAllowed(const QUrl& from, const QUrl& to, HttpRequest::Method method)
{
    if (!isHttpAddress(to)) return false;
    if (method == HttpRequest::Method::PostForm && !sameOrigin(from, to)) return false;
    if (to.scheme() == QLatin1String("https")) return true;
    return sameOrigin(from, to) && core::isLoopbackHost(from.host().toStdString());
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The codes that finished() reports as a security failure; any other error code counts as a
// network failure.
bool isTlsError(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED: return true;
    default: return false;
    }
}

// A header that would end its line early could smuggle another header or a
// second request onto the wire.
bool safeHeaderText(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

QByteArray encodeForm(const platform::Fields& form)
{
    QByteArray body;
    for (const auto& [name, value] : form) {
        // The test works even after a pair with an empty name and value, since that pair still
        // leaves "=" in the body. The name "a b" with the value "c&d" becomes "a%20b=c%26d".
        if (!body.isEmpty()) body += '&';
        body += QByteArray::fromStdString(name).toPercentEncoding();
        body += '=';
        body += QByteArray::fromStdString(value).toPercentEncoding();
    }
    return body;
}

// The address as it may appear in an error text: no query, no user info.
QString redacted(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// Prefers libcurl's detailed message and falls back to the generic text for the code when the
// buffer is empty. The address is replaced in both its encoded and its readable spelling, as the
// message may quote either.
std::string describeError(CURLcode code, const char* errorText, const QUrl& url)
{
    QString text = QString::fromUtf8(errorText[0] != '\0' ? errorText : curl_easy_strerror(code));
    text.replace(QString::fromUtf8(url.toEncoded()), redacted(url));
    text.replace(url.toString(), redacted(url));
    return text.toStdString();
}

std::string tooLarge(std::size_t limit)
{
    return "reply larger than " + std::to_string(limit) + " bytes";
}

// The result is a view into the caller's text, so it must be copied before that buffer goes away,
// as header() does.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool namedAs(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char above 127 can be;
               // hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty string.
std::string headerValue(const platform::Fields& headers, std::string_view name)
{
    for (const auto& [key, value] : headers)
        if (namedAs(key, name)) return value;
    return {};
}

// curl_global_init is meant to run once per process, however many QtHttp objects are created.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// libcurl's callbacks, with the access to QtHttp they need.
struct Curl {
    using Transfer = QtHttp::Transfer;

    // Each line of the reply's head, the status line first. A new status line
    // (after an interim 1xx reply) starts the head again.
    static size_t header(char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*>(user);
        const size_t length = size * count;
        t.lastByte = Clock::now();
        const std::string_view line(data, length);
        if (line.starts_with("HTTP/")) {
            t.headers.clear();
            const auto space = line.find(' ');
            // For "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 give
            // 200. A line without a space gives 0, which finished() treats as a failure.
            t.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
            return length;
        }
        const std::string_view text = trimmed(line);
        if (text.empty()) {
            // The head is over: a Content-Length beyond the limit is refused before
            // any of the body is read.
            if (t.status >= 200 && !isRedirectStatus(t.status)) {
                const std::string announced = headerValue(t.headers, "Content-Length");
                // A missing or non-numeric length counts as 0 and passes. The announced length is
                // that of the compressed bytes, so body() still has to count what really arrives.
                const unsigned long long declared =
                    announced.empty() ? 0 : std::strtoull(announced.c_str(), nullptr, 10);
                if (declared > t.request.maxBodyBytes) {
                    t.refusal = tooLarge(t.request.maxBodyBytes);
                    // Taking fewer bytes than offered makes libcurl abort the transfer; finished()
                    // then finds the reason in refusal.
                    return 0;
                }
                t.body.reserve(static_cast<std::size_t>(declared));
            }
            return length;
        }
        // Splits at the first colon only: "Date: 10:20:30" gives "Date" and "10:20:30". Repeated
        // headers stay separate entries, in the order of arrival.
        const auto colon = text.find(':');
        if (colon != std::string_view::npos)
            t.headers.emplace_back(std::string(trimmed(text.substr(0, colon))),
                                   std::string(trimmed(text.substr(colon + 1))));
        return length;
    }

    // The body as it arrives, already decompressed.
    static size_t body(char* data, size_t size, size_t count, void* user)
    {
        auto& t = *static_cast<Transfer*>(user);
        const size_t length = size * count;
        t.lastByte = Clock::now();
        if (isRedirectStatus(t.status)) return length;  // a redirect's own body is not kept
        // With a limit of 100 and 90 bytes held, a piece of 10 still fits, while one of 11 ends
        // the transfer and none of it is kept.
        if (t.body.size() + length > t.request.maxBodyBytes) {
            t.refusal = tooLarge(t.request.maxBodyBytes);
            return 0;
        }
        t.body.append(data, length);
        return length;
    }

    // What libcurl wants to hear of a socket; called from within libcurl, so it
    // only (re)arms notifiers.
    static int socket(CURL*, curl_socket_t fd, int what, void* user, void*)
    {
        auto& http = *static_cast<QtHttp*>(user);
        auto found = http.watches_.find(fd);
        if (what == CURL_POLL_REMOVE) {
            if (found != http.watches_.end()) {
                for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();  // it may be the one whose signal runs now
                }
                http.watches_.erase(found);
            }
            return 0;
        }
        // First mention of this socket: make both notifiers now, so that later changes only switch
        // them on or off.
        if (found == http.watches_.end()) {
            QtHttp::Watch watch;
            watch.read = new QSocketNotifier(fd, QSocketNotifier::Read, &http.context_);
            watch.write = new QSocketNotifier(fd, QSocketNotifier::Write, &http.context_);
            QObject::connect(watch.read, &QSocketNotifier::activated, &http.context_,
                             [&http, fd] { http.drive(fd, CURL_CSELECT_IN); });
            QObject::connect(watch.write, &QSocketNotifier::activated, &http.context_,
                             [&http, fd] { http.drive(fd, CURL_CSELECT_OUT); });
            found = http.watches_.emplace(fd, watch).first;
        }
        // A new notifier starts out enabled, so the direction libcurl did not ask for must be
        // switched off here too.
        found->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        found->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    // A negative time cancels the time-out. Zero means as soon as possible, but still goes through
    // the timer, because libcurl must not be re-entered from its own callback.
    static int timer(CURLM*, long milliseconds, void* user)
    {
        auto& http = *static_cast<QtHttp*>(user);
        if (milliseconds < 0)
            http.curlTimer_.stop();
        else
            http.curlTimer_.start(static_cast<int>(milliseconds));
        return 0;
    }
};

QtHttp::QtHttp(QtHttpOptions options) : options_(options)
{
    // Has to come before any other libcurl call.
    initialiseCurlOnce();
    multi_ = curl_multi_init();
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Curl::socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Curl::timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    curlTimer_.setSingleShot(true);
    QObject::connect(&curlTimer_, &QTimer::timeout, &context_, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, &context_, [this] { checkTimes(); });
}

QtHttp::~QtHttp()
{
    // Abandon what is in flight without answering: the asker is going away too.
    for (auto& [key, transfer] : live_) transfer->releaseEasy(multi_);
    live_.clear();
    // Closing the remaining connections may still call Curl::socket, which looks into watches_, so
    // the notifiers left over are deleted only afterwards.
    curl_multi_cleanup(multi_);
    for (auto& [fd, watch] : watches_) {
        delete watch.read;
        delete watch.write;
    }
}

void QtHttp::send(HttpRequest request, std::function<void(HttpResponse)> done)
{
    const QUrl url(QString::fromStdString(request.url));
    if (!isHttpAddress(url)) {
        failLater(std::move(done), "not an http or https address");
        return;
    }
    for (const auto& [name, value] : request.headers) {
        if (!safeHeaderText(name) || !safeHeaderText(value) || name.empty()) {
            failLater(std::move(done), "a request header with a line break");
            return;
        }
    }
    if (request.deadline && request.deadline->count() <= 0) {
        failLater(std::move(done), "timed out: no time left for this reply");
        return;
    }
    auto owned = std::make_unique<Transfer>();
    Transfer& transfer = *owned;
    transfer.allowed = request.deadline ? std::min(*request.deadline, options_.replyDeadline) : options_.replyDeadline;
    transfer.request = std::move(request);
    transfer.done = std::move(done);
    transfer.url = url;
    transfer.deadline = Clock::now() + transfer.allowed;
    live_.emplace(&transfer, std::move(owned));
    start(transfer);
}

void QtHttp::start(Transfer& t)
{
    t.releaseEasy(multi_);
    t.status = 0;
    t.headers.clear();
    t.body.clear();
    t.refusal.clear();
    t.errorText[0] = '\0';
    t.lastByte = Clock::now();

    CURL* easy = curl_easy_init();
    t.easy = easy;
    if (easy == nullptr) {
        failSoon(t, "the request could not be set up: libcurl has no handle to spare");
        return;
    }
    // Every step of the set-up is checked: a request libcurl could not take fails at once, with its
    // cause, instead of going out half made (or not at all, to end later as a time-out).
    std::string problem;
    const auto set = [&](CURLoption option, auto value) {
        const CURLcode code = curl_easy_setopt(easy, option, value);
        if (code != CURLE_OK && problem.empty())
            problem = std::string("the request could not be set up: ") + curl_easy_strerror(code);
    };
    const auto append = [&](const char* line) {
        curl_slist* longer = curl_slist_append(t.headerList, line);
        if (longer == nullptr) {
            if (problem.empty()) problem = "the request could not be set up: no memory for its headers";
            return;
        }
        t.headerList = longer;
    };
    const QByteArray address = t.url.toEncoded();
    set(CURLOPT_URL, address.constData());
    set(CURLOPT_PRIVATE, &t);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);  // followed here, by the rules above
    set(CURLOPT_PROXY, "");           // as before: no proxy from the environment
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_TCP_NODELAY, 1L);
    set(CURLOPT_ERRORBUFFER, t.errorText);
    set(CURLOPT_HEADERFUNCTION, &Curl::header);
    set(CURLOPT_HEADERDATA, &t);
    set(CURLOPT_WRITEFUNCTION, &Curl::body);
    set(CURLOPT_WRITEDATA, &t);

    for (const auto& [name, value] : t.request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        std::string line = name + (value.empty() ? ";" : ": ");
        line += value;
        append(line.c_str());
    }
    if (t.request.method == HttpRequest::Method::PostForm) {
        t.form = encodeForm(t.request.form).toStdString();
        append("Content-Type: application/x-www-form-urlencoded");
        append("Expect:");  // the body goes at once, no 100-continue
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.form.size()));
        set(CURLOPT_POSTFIELDS, t.form.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_HTTPHEADER, t.headerList);
    if (problem.empty()) {
        if (const CURLMcode added = curl_multi_add_handle(multi_, easy); added != CURLM_OK)
            problem = std::string("the request could not be started: ") + curl_multi_strerror(added);
    }
    if (!problem.empty()) {
        failSoon(t, std::move(problem));
        return;
    }
    // libcurl starts it from its timer: after send() returns.
    armWatchdog();
}

void QtHttp::failSoon(Transfer& t, std::string error)
{
    // Answered as its own event, never inside the call that asked.
    QMetaObject::invokeMethod(
        &context_,
        [this, transfer = &t, error = std::move(error)]() mutable {
            if (live_.contains(transfer)) fail(*transfer, HttpResponse::Outcome::NetworkFailure, std::move(error));
        },
        Qt::QueuedConnection);
}

// Lets libcurl act on a socket (or on its time-out), then answers every request
// it has finished. An answer may send the next request; libcurl starts that one
// at once here instead of a turn of the event loop later.
void QtHttp::drive(int socket, int events)
{
    int running = 0;
    curl_multi_socket_action(multi_, socket, events, &running);
    for (;;) {
        // The finished transfers are gathered first, because a message is no longer valid once its
        // handle is removed, and answering one may add new requests to the multi handle.
        std::vector<std::pair<CURL*, CURLcode>> over;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
            if (message->msg == CURLMSG_DONE) over.emplace_back(message->easy_handle, message->data.result);
        if (over.empty()) return;
        for (const auto& [easy, code] : over) {
            Transfer* transfer = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
            if (transfer != nullptr && live_.contains(transfer) && transfer->easy == easy) finished(*transfer, code);
        }
        // A request started by an answer makes libcurl ask for a time-out of zero. Only such a
        // time-out, already due, is served here; with a later one or none, control goes back to
        // the event loop.
        if (!curlTimer_.isActive() || curlTimer_.remainingTime() > 0) return;
        curlTimer_.stop();
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }
}

// Decides what the end of a transfer means; the order of the checks matters. A refusal comes
// first, since libcurl reports a stopped callback only as a general write error and the real
// reason would be lost.
void QtHttp::finished(Transfer& t, int result)
{
    const auto code = static_cast<CURLcode>(result);
    if (!t.refusal.empty()) {
        fail(t, HttpResponse::Outcome::NetworkFailure, t.refusal);
        return;
    }
    if (isTlsError(code)) {
        fail(t, HttpResponse::Outcome::SecurityFailure,
             "TLS error at " + redacted(t.url).toStdString() + ": " + describeError(code, t.errorText, t.url));
        return;
    }
    if (code != CURLE_OK || t.status <= 0) {
        fail(t, HttpResponse::Outcome::NetworkFailure, describeError(code, t.errorText, t.url));
        return;
    }
    // A redirect status without a Location is delivered as a completed reply, with an empty body
    // because body() kept nothing. Statuses such as 404 or 500 are completed replies as well.
    if (isRedirectStatus(t.status) && !headerValue(t.headers, "Location").empty()) {
        redirect(t, t.status);
        return;
    }
    HttpResponse response;
    response.outcome = HttpResponse::Outcome::Completed;
    response.status = t.status;
    response.headers = std::move(t.headers);
    response.body = std::move(t.body);
    complete(t, std::move(response));
}

void QtHttp::redirect(Transfer& t, int status)
{
    // Location may be relative: "/b" received from the path "/a" keeps the scheme, host and port
    // and asks for "/b".
    const QUrl target =
        t.url.resolved(QUrl::fromEncoded(QByteArray::fromStdString(headerValue(t.headers, "Location"))));
    // Counted before the comparison: with a maximum of 5, the fifth redirect is followed and the
    // sixth fails.
    if (++t.redirects > options_.maxRedirects) {
        fail(t, HttpResponse::Outcome::NetworkFailure, "too many redirects");
        return;
    }
    HttpRequest& request = t.request;
    // Checked with the method as sent, before a POST may turn into a GET below, so a form POST
    // answered with 303 to another origin is refused too.
    if (!redirectAllowed(t.url, target, request.method)) {
        fail(t, HttpResponse::Outcome::NetworkFailure,
             "redirect refused: " + redacted(t.url).toStdString() + " to " + redacted(target).toStdString());
        return;
    }
    if (!sameOrigin(t.url, target)) {
        // Credentials meant for one origin are not handed to another.
        std::erase_if(request.headers, [](const auto& header) { return namedAs(header.first, "Authorization"); });
    }
    // 307 and 308 repeat the request with its method and form. 303 always continues as a GET, and
    // 301 and 302 do so for a form POST.
    if (status == 303 || ((status == 301 || status == 302) && request.method == HttpRequest::Method::PostForm)) {
        request.method = HttpRequest::Method::Get;
        request.form.clear();
    }
    // Replaced only now, since the checks above compare the old address with the new one.
    t.url = target;
    start(t);
}

void QtHttp::fail(Transfer& t, HttpResponse::Outcome outcome, std::string error)
{
    HttpResponse response;
    response.outcome = outcome;
    response.error = std::move(error);
    complete(t, std::move(response));
}

// Takes the transfer out of live_ and frees its handle before calling back, so the callback can
// send another request. The Transfer is destroyed on return: callers must not touch it afterwards.
void QtHttp::complete(Transfer& t, HttpResponse response)
{
    auto found = live_.find(&t);
    if (found == live_.end()) return;
    std::unique_ptr<Transfer> owned = std::move(found->second);
    live_.erase(found);
    owned->releaseEasy(multi_);  // an unfinished transfer's connection is closed, not reused
    armWatchdog();
    auto done = std::move(owned->done);
    done(std::move(response));
}

// The silence time-out and the deadline of every transfer, checked by one timer
// that is set for the earliest moment one of them can fall due.
void QtHttp::armWatchdog()
{
    if (live_.empty()) {
        watchdog_.stop();
        return;
    }
    // With the default options, a transfer begun at 0 s that last received something at 100 s
    // would be silent too long at 130 s, but its deadline at 120 s comes first.
    Clock::time_point due = Clock::time_point::max();
    for (const auto& [key, t] : live_) due = std::min({due, t->deadline, t->lastByte + options_.transferTimeout});
    // Rounded up, because a timer that fires a fraction early would find nothing late and be set
    // again at once.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    watchdog_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void QtHttp::checkTimes()
{
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<Transfer*, std::string>> late;
    for (const auto& [key, t] : live_) {
        if (now >= t->deadline)
            late.emplace_back(key, "timed out: no whole reply within " + std::to_string(t->allowed.count()) + " ms");
        else if (now >= t->lastByte + options_.transferTimeout)
            late.emplace_back(
                key, "timed out: nothing received for " + std::to_string(options_.transferTimeout.count()) + " ms");
    }
    for (auto& [key, error] : late)
        if (live_.contains(key)) fail(*key, HttpResponse::Outcome::NetworkFailure, std::move(error));
    armWatchdog();
}

// Answers a request that never started. The call is queued on context_, so it runs after send()
// has returned, and is dropped if this object is destroyed first.
void QtHttp::failLater(std::function<void(HttpResponse)> done, std::string error)
{
    QMetaObject::invokeMethod(
        &context_,
        [done = std::move(done), error = std::move(error)] {
            HttpResponse response;
            response.outcome = HttpResponse::Outcome::NetworkFailure;
            response.error = error;
            done(std::move(response));
        },
        Qt::QueuedConnection);
}

QtHttpOptions httpOptionsFromEnvironment()
{
    QtHttpOptions options;
    const auto fromVariable = [](const char* name, std::chrono::milliseconds& value) {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue(name, &ok);
        // "1500" sets 1.5 seconds; text that is no number, zero and negative values leave the
        // default in place.
        if (ok && ms > 0) value = std::chrono::milliseconds(ms);
    };
    fromVariable(kTransferTimeoutVariable, options.transferTimeout);
    fromVariable(kReplyDeadlineVariable, options.replyDeadline);
    return options;
}

}  // namespace vantor::qt
