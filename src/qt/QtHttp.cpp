#include "qt/QtHttp.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace vantor::qt {

using platform::HttpRequest;
using platform::HttpResponse;

struct QtHttp::Transfer {
    HttpRequest request;
    std::function<void(HttpResponse)> done;
    QUrl url;  // the address asked now; changes with each redirect
    int redirects = 0;
    QNetworkReply* reply = nullptr;
    QTimer idle;
    QByteArray body;
    QString tlsErrors;  // what the certificate check found, if anything
    bool over = false;  // answered (or abandoned): later signals change nothing
};

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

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
// loopback origin (the local service); nothing else.
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!isHttpAddress(to))
        return false;
    if (to.scheme() == QLatin1String("https"))
        return true;
    return sameOrigin(from, to) && isLoopbackHost(from.host());
}

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt reports HTTP error statuses as reply errors too; those replies did arrive
// in full. Errors of the transport (refused, reset, cut short, TLS, proxy) did not.
bool replyArrived(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    if (error == E::NoError)
        return true;
    const int code = static_cast<int>(error);
    if (code >= 201 && code <= 299)
        return true;  // content errors: 403, 404, 401, 409, 410, ...
    if (code >= 401 && code <= 499)
        return true;  // server errors: 500, 501, 503, ...
    return error == E::ProtocolInvalidOperationError;  // 400 and other client statuses
}

QByteArray encodeForm(const platform::Fields& form)
{
    QByteArray body;
    for (const auto& [name, value] : form) {
        if (!body.isEmpty())
            body += '&';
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

std::string describeError(const QNetworkReply& reply, const QUrl& url)
{
    QString text = reply.errorString();
    text.replace(url.toString(), redacted(url));
    text.replace(QString::fromUtf8(url.toEncoded()), redacted(url));
    return text.toStdString();
}

std::string tooLarge(std::size_t limit)
{
    return "reply larger than " + std::to_string(limit) + " bytes";
}

}  // namespace

QtHttp::QtHttp(QtHttpOptions options) : options_(options) {}

QtHttp::~QtHttp()
{
    // Abandon what is in flight without answering: the asker is going away too.
    for (const auto& transfer : live_) {
        transfer->over = true;
        transfer->idle.stop();
        if (transfer->reply != nullptr)
            transfer->reply->abort();
    }
    live_.clear();
}

void QtHttp::send(HttpRequest request, std::function<void(HttpResponse)> done)
{
    const QUrl url(QString::fromStdString(request.url));
    if (!isHttpAddress(url)) {
        failLater(std::move(done), "not an http or https address");
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->url = url;
    transfer->idle.setSingleShot(true);
    transfer->idle.setInterval(options_.transferTimeout);
    QObject::connect(&transfer->idle, &QTimer::timeout, &manager_,
                     [this, weak = std::weak_ptr<Transfer>(transfer)] {
                         if (auto t = weak.lock(); t && !t->over)
                             fail(t, HttpResponse::Outcome::NetworkFailure,
                                  "timed out: nothing received for " +
                                      std::to_string(options_.transferTimeout.count()) + " ms");
                     });
    live_.insert(transfer);
    start(transfer);
}

void QtHttp::start(const std::shared_ptr<Transfer>& transfer)
{
    QNetworkRequest request(transfer->url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : transfer->request.headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));

    transfer->body.clear();
    transfer->tlsErrors.clear();
    if (transfer->request.method == HttpRequest::Method::PostForm) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        transfer->reply = manager_.post(request, encodeForm(transfer->request.form));
    } else {
        transfer->reply = manager_.get(request);
    }
    QNetworkReply* reply = transfer->reply;
    const std::size_t limit = transfer->request.maxBodyBytes;

    // A Content-Length beyond the limit is refused before any of the body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, transfer, reply, limit] {
        if (transfer->over || transfer->reply != reply)
            return;
        transfer->idle.start();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (length.isValid() && !isRedirectStatus(status) && length.toULongLong() > limit)
            fail(transfer, HttpResponse::Outcome::NetworkFailure, tooLarge(limit));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, transfer, reply, limit] {
        if (transfer->over || transfer->reply != reply)
            return;
        transfer->idle.start();
        const auto available = static_cast<std::size_t>(reply->bytesAvailable());
        if (static_cast<std::size_t>(transfer->body.size()) + available > limit) {
            fail(transfer, HttpResponse::Outcome::NetworkFailure, tooLarge(limit));
            return;
        }
        transfer->body += reply->readAll();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [transfer, reply](qint64, qint64) {
        if (!transfer->over && transfer->reply == reply)
            transfer->idle.start();
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [transfer, reply](const QList<QSslError>& errors) {
        if (transfer->reply != reply)
            return;
        // Never ignored: the handshake fails and the reply finishes with an error.
        QStringList texts;
        for (const QSslError& error : errors)
            texts << error.errorString();
        transfer->tlsErrors = texts.join(QLatin1String("; "));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, transfer, reply] {
        reply->deleteLater();
        if (transfer->over || transfer->reply != reply)
            return;
        finishTransfer(transfer);
    });
    transfer->idle.start();
}

void QtHttp::finishTransfer(const std::shared_ptr<Transfer>& transfer)
{
    QNetworkReply& reply = *transfer->reply;
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;

    if (!transfer->tlsErrors.isEmpty() || reply.error() == QNetworkReply::SslHandshakeFailedError) {
        const QString detail = transfer->tlsErrors.isEmpty() ? reply.errorString() : transfer->tlsErrors;
        fail(transfer, HttpResponse::Outcome::SecurityFailure,
             "TLS error at " + redacted(transfer->url).toStdString() + ": " + detail.toStdString());
        return;
    }
    if (status > 0 && isRedirectStatus(status) && reply.hasRawHeader("Location")) {
        redirect(transfer, status);
        return;
    }
    if (status <= 0 || !replyArrived(reply.error())) {
        fail(transfer, HttpResponse::Outcome::NetworkFailure, describeError(reply, transfer->url));
        return;
    }
    const std::size_t limit = transfer->request.maxBodyBytes;
    if (static_cast<std::size_t>(transfer->body.size() + reply.bytesAvailable()) > limit) {
        fail(transfer, HttpResponse::Outcome::NetworkFailure, tooLarge(limit));
        return;
    }
    transfer->body += reply.readAll();

    HttpResponse response;
    response.outcome = HttpResponse::Outcome::Completed;
    response.status = status;
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.emplace_back(name.toStdString(), value.toStdString());
    response.body = transfer->body.toStdString();
    complete(transfer, std::move(response));
}

void QtHttp::redirect(const std::shared_ptr<Transfer>& transfer, int status)
{
    const QUrl target = transfer->url.resolved(QUrl::fromEncoded(transfer->reply->rawHeader("Location")));
    if (++transfer->redirects > options_.maxRedirects) {
        fail(transfer, HttpResponse::Outcome::NetworkFailure, "too many redirects");
        return;
    }
    if (!redirectAllowed(transfer->url, target)) {
        fail(transfer, HttpResponse::Outcome::NetworkFailure,
             "redirect refused: " + redacted(transfer->url).toStdString() + " to " + redacted(target).toStdString());
        return;
    }
    HttpRequest& request = transfer->request;
    if (!sameOrigin(transfer->url, target)) {
        // Credentials meant for one origin are not handed to another.
        std::erase_if(request.headers, [](const auto& header) {
            return QByteArray::fromStdString(header.first).compare("Authorization", Qt::CaseInsensitive) == 0;
        });
    }
    if (status == 303 || ((status == 301 || status == 302) && request.method == HttpRequest::Method::PostForm)) {
        request.method = HttpRequest::Method::Get;
        request.form.clear();
    }
    transfer->url = target;
    start(transfer);
}

void QtHttp::fail(const std::shared_ptr<Transfer>& transfer, HttpResponse::Outcome outcome, std::string error)
{
    HttpResponse response;
    response.outcome = outcome;
    response.error = std::move(error);
    complete(transfer, std::move(response));
}

void QtHttp::complete(const std::shared_ptr<Transfer>& transfer, HttpResponse response)
{
    if (transfer->over)
        return;
    transfer->over = true;
    transfer->idle.stop();
    if (transfer->reply != nullptr && transfer->reply->isRunning())
        transfer->reply->abort();  // its finished signal now finds the transfer over
    live_.erase(transfer);
    auto done = std::move(transfer->done);
    done(std::move(response));
}

void QtHttp::failLater(std::function<void(HttpResponse)> done, std::string error)
{
    QMetaObject::invokeMethod(
        &manager_,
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
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(kTransferTimeoutVariable, &ok);
    if (ok && ms > 0)
        options.transferTimeout = std::chrono::milliseconds(ms);
    return options;
}

}  // namespace vantor::qt
