#include "Harness.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <cstring>
#include <random>
#include <regex>

#include "http/Url.h"

namespace vantor::service::test {

bool CaseBlind::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

std::string Reply::get_header_value(const std::string& name) const
{
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

struct Client::Impl {
    httplib::Client client;
    Impl(const std::string& host, int port) : client(host, port) {}

    static Result of(const httplib::Result& result)
    {
        if (!result) return {};
        Reply reply{result->status, result->body, {}};
        for (const auto& [name, value] : result->headers) reply.headers.emplace(name, value);
        return Result(std::move(reply));
    }
    static httplib::Headers headers(const Headers& from) { return {from.begin(), from.end()}; }
    static httplib::Params params(const Params& from) { return {from.begin(), from.end()}; }
};

Client::Client(const std::string& host, int port) : impl_(std::make_unique<Impl>(host, port)) {}
Client::~Client() = default;

Result Client::Get(const std::string& path, const Headers& headers)
{
    return Impl::of(impl_->client.Get(path, Impl::headers(headers)));
}

Result Client::Post(const std::string& path, const Params& form)
{
    return Impl::of(impl_->client.Post(path, Impl::params(form)));
}

Result Client::Post(const std::string& path, const Headers& headers, const Params& form)
{
    return Impl::of(impl_->client.Post(path, Impl::headers(headers), Impl::params(form)));
}

Result Client::Post(const std::string& path, const std::string& body, const std::string& contentType)
{
    return Impl::of(impl_->client.Post(path, body, contentType));
}

void Client::set_keep_alive(bool on)
{
    impl_->client.set_keep_alive(on);
}
void Client::set_tcp_nodelay(bool on)
{
    impl_->client.set_tcp_nodelay(on);
}
void Client::set_interface(const std::string& address)
{
    impl_->client.set_interface(address);
}
void Client::set_connection_timeout(int seconds)
{
    impl_->client.set_connection_timeout(seconds);
}
void Client::set_read_timeout(int seconds)
{
    impl_->client.set_read_timeout(seconds);
}

TempDir::TempDir()
{
    std::random_device random;
    path = std::filesystem::temp_directory_path() / ("vantor-service-test-" + std::to_string(random()));
    std::filesystem::create_directories(path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload reports a failed removal instead of throwing; an exception leaving
    // this destructor would end the whole test program.
    std::filesystem::remove_all(path, ec);
}

Harness::Harness(Options options, bool withClock)
    : clock_(std::make_shared<ManualClock>()),
      log_(std::make_shared<std::vector<std::string>>()),
      logMutex_(std::make_shared<std::mutex>())
{
    if (withClock) options.clock = [c = clock_] { return c->get(); };
    options.log = [l = log_, m = logMutex_](const std::string& line) {
        std::lock_guard lock(*m);
        l->push_back(line);
    };
    service_ = std::make_unique<Service>(std::move(options));
    service_->start();
    client_ = std::make_unique<Client>("127.0.0.1", service_->port());
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);  // as browsers and curl do: a POST's body is not held back for an ACK
}

Harness::~Harness()
{
    // Dropping the client first closes its kept-alive connection before the service is told to
    // stop.
    client_.reset();
    service_->stop();
}

const std::vector<std::string>& Harness::logLines()
{
    std::lock_guard lock(*logMutex_);
    // Callers read a snapshot without the lock while the service goes on logging. The next call
    // overwrites it, so copy the result to compare two moments.
    logCopy_ = *log_;
    return logCopy_;
}

std::string Harness::authorizationUrl(const std::map<std::string, std::string>& changes) const
{
    std::map<std::string, std::string> p{{"response_type", "code"},        {"client_id", kDefaultClientId},
                                         {"redirect_uri", kOobRedirect},   {"scope", kLoginScope},
                                         {"state", "st-42/x y"},           {"code_challenge", challenge},
                                         {"code_challenge_method", "S256"}};
    for (const auto& [k, v] : changes) {
        if (v.empty())
            p.erase(k);
        else
            p[k] = v;
    }
    std::string url;
    for (const auto& [key, value] : service_->appConfig()) {
        if (key == "AUTH_URL") url = value + "?";
    }
    for (const auto& [k, v] : p) url += percentEncode(k) + "=" + percentEncode(v) + "&";
    url.pop_back();
    return url;
}

namespace {
std::string titleOf(const std::string& html)
{
    std::smatch m;
    static const std::regex title("<title>([^<]*)</title>");  // compiled once (see decide)
    if (!std::regex_search(html, m, title)) return {};
    return htmlUnescape(m[1]);
}
}  // namespace

std::string htmlUnescape(std::string text)
{
    // "&amp;" comes last: the escaped text "&amp;lt;" must become "&lt;", but with "&amp;" first
    // it would go on to become "<".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::strlen(from), to);
    }
    return text;
}

std::string percentDecoded(const std::string& text)
{
    // With false a "+" stays a plus. Malformed input becomes a visible marker that fails a
    // comparison instead of throwing.
    return percentDecode(text, false).value_or("<malformed>");
}

std::map<std::string, std::string> titleFields(const std::string& title)
{
    std::map<std::string, std::string> out;
    // The first word of the title is skipped; a title without a space gives an empty map.
    const std::size_t space = title.find(' ');
    const std::string rest = space == std::string::npos ? std::string() : title.substr(space + 1);
    std::size_t start = 0;
    while (start < rest.size()) {
        std::size_t end = rest.find('&', start);
        if (end == std::string::npos) end = rest.size();
        const std::string pair = rest.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        // Only the first "=" splits, so "code=a=b" gives "a=b". A repeated name keeps its last
        // value.
        out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

Decision Harness::decide(const std::string& authorizationUrl, bool allow)
{
    // The client wants a path, so the base address is cut off by length alone; the argument must
    // therefore start with this service's own base address.
    const std::string target = authorizationUrl.substr(service_->baseUrl().size());
    auto page = client_->Get(target);
    if (!page) return {};
    // A refused request ends here with its error page, and nothing is posted. Status 0 in a
    // Decision means no reply, or a page without the request field.
    if (page->status != 200) return {page->status, titleOf(page->body), page->body};
    // Compiled once: libstdc++ fills its character tables while compiling a pattern, unguarded,
    // so tests signing in on several threads at once raced on them.
    static const std::regex requestField("name=\"request\" value=\"([^\"]+)\"");
    std::smatch m;
    if (!std::regex_search(page->body, m, requestField)) return {};
    auto result = approve(htmlUnescape(m[1]), allow ? "allow" : "deny");
    if (!result) return {};
    return {result->status, titleOf(result->body), result->body};
}

Result Harness::approve(const std::string& reference, const std::string& decision, const std::string& origin)
{
    const Headers headers{{"Origin", origin.empty() ? service_->baseUrl() : origin}};
    return client_->Post("/o/oauth2/approval", headers, Params{{"request", reference}, {"decision", decision}});
}

std::string Harness::codeOf(const std::string& title)
{
    // A title without a code makes operator[] insert an empty string.
    return percentDecoded(titleFields(title)["code"]);
}

Params Harness::exchangeForm(const std::string& code) const
{
    return {{"grant_type", "authorization_code"}, {"code", code},
            {"client_id", kDefaultClientId},      {"client_secret", kDefaultClientSecret},
            {"redirect_uri", kOobRedirect},       {"code_verifier", verifier}};
}

Result Harness::token(const Params& form, const char* from)
{
    if (!from) return client_->Post("/o/oauth2/token", form);
    Client other("127.0.0.1", service_->port());
    other.set_interface(from);
    return other.Post("/o/oauth2/token", form);
}

Tokens Harness::signIn(const char* from)
{
    const Decision d = decide(authorizationUrl(), true);
    EXPECT_EQ(d.status, 200);
    auto reply = token(exchangeForm(codeOf(d.title)), from);
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, 200) << reply->body;
    const auto json = nlohmann::json::parse(reply->body);
    return {json.value("access_token", ""), json.value("refresh_token", ""), json};
}

Result Harness::people(const std::string& accessToken, const std::string& query)
{
    Headers headers;
    if (!accessToken.empty()) headers.emplace("Authorization", "Bearer " + accessToken);
    return client_->Get("/plus/v1/people/me/people/visible?" + query, headers);
}

}  // namespace vantor::service::test
