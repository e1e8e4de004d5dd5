#include "vantor/service/Service.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <chrono>
#include <mutex>

#include "oauth/Authority.h"
#include "base/Crypto.h"
#include "http/HttpServer.h"
#include "imaging/Faces.h"
#include "people/People.h"
#include "photos/Photos.h"
#include "imaging/Portrait.h"
#include "faults/RawFaults.h"
#include "http/Url.h"

namespace vantor::service {

// start() hands this array and its length to the painter as one view, without a copy, so the two
// must describe the same bytes.
extern const unsigned char kPortraitFont[];
extern const std::size_t kPortraitFontSize;

namespace {

using json = nlohmann::ordered_json;

// 64u << 20 is 67108864 bytes, the length announced for a photo with the Oversized fault.
constexpr std::size_t kOversizedBytes = 64u << 20;
constexpr const char* kFeedTitle = "Google+ List of Visible People";
constexpr const char* kAppName = "Vantor+";

// Both values are percent-encoded so that a & or = inside them cannot pass for a separator: the
// state "a&b" gives "Success state=a%26b&code=...". A request without a state gets a title without
// that part.
std::string successTitle(const std::optional<std::string>& state, const std::string& code)
{
    if (state) return "Success state=" + percentEncode(*state) + "&code=" + percentEncode(code);
    return "Success code=" + percentEncode(code);
}

// A state that was sent but is empty still gives "&state="; only an absent one drops the part.
std::string deniedTitle(const std::optional<std::string>& state)
{
    return "Denied error=access_denied" + (state ? "&state=" + percentEncode(*state) : std::string());
}

// A 403 with access_denied gives "Error 403: access_denied". The error page and consent() both use
// this text, so a caller without a page reads the same title.
std::string errorTitle(const AuthorizationError& e)
{
    return "Error " + std::to_string(e.status) + ": " + e.error;
}

// The title is escaped here, but the body goes in as it is, so each caller must escape the names,
// codes and addresses it puts there.
std::string page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           htmlEscape(title) +
           "</title><style>"
           "body{font-family:sans-serif;margin:0;background:#f1f3f4;color:#202124}"
           "main{max-width:26rem;margin:3rem auto;background:#fff;border-radius:8px;padding:2rem;"
           "box-shadow:0 1px 3px rgba(0,0,0,.2)}h1{font-size:1.4rem;font-weight:normal}"
           ".user{font-weight:bold}.actions{display:flex;justify-content:flex-end;gap:1rem;margin-top:2rem}"
           "button{font:inherit;font-size:1rem;padding:.6rem 1.4rem;border-radius:4px;border:1px solid "
           "#dadce0;background:#fff}"
           "button.allow{background:#1a73e8;color:#fff;border-color:#1a73e8}"
           "input.code{width:100%;font-family:monospace;font-size:1rem;padding:.4rem;box-sizing:border-box}"
           "</style></head><body><main>" +
           body + "</main></body></html>\n";
}

// Pages of the sign-in: never cached, never framed, sent nowhere else.
void setPageHeaders(HttpResponse& res)
{
    res.setHeader("Cache-Control", "no-store");
    res.setHeader("Pragma", "no-cache");
    // The pages carry their style inline, hence the one exception for styles, and the consent form
    // posts back to this service, hence form-action 'self'. A script or picture added to these
    // pages would be blocked by default-src 'none'.
    res.setHeader("Content-Security-Policy",
                  "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; frame-ancestors 'none'");
    res.setHeader("X-Frame-Options", "DENY");
    // same-origin, not no-referrer: under no-referrer a browser sends "Origin: null" with the
    // consent form, and the form's own origin is what shows that it came from this page.
    res.setHeader("Referrer-Policy", "same-origin");
    res.setHeader("X-Content-Type-Options", "nosniff");
}

// The message stands twice, in the single entry of "errors" and beside the code, as Google's
// clients expect to find it in either place. The location is written only together with its type.
// The ordered json type keeps the members in the order they are set here.
json googleError(int code, const std::string& domain, const std::string& reason, const std::string& message,
                 const std::string& locationType = {}, const std::string& location = {})
{
    json item;
    item["domain"] = domain;
    item["reason"] = reason;
    item["message"] = message;
    if (!locationType.empty()) {
        item["locationType"] = locationType;
        item["location"] = location;
    }
    json error;
    error["errors"] = json::array({item});
    error["code"] = code;
    error["message"] = message;
    return json{{"error", error}};
}

void sendJson(HttpResponse& res, int status, const json& body)
{
    res.status = status;
    res.setContent(body.dump(), "application/json; charset=UTF-8");
}

std::string etagOf(const std::string& text)
{
    // SHA-256 gives 64 hex digits; the tag takes the first 20, a slash and the next 27, inside the
    // quotes that ETag syntax asks for. Equal text gives an equal tag.
    const std::string h = toHex(sha256(text));
    return "\"" + h.substr(0, 20) + "/" + h.substr(20, 27) + "\"";
}

// A whole decimal number in [lo, hi], or nullopt.
std::optional<int> boundedNumber(const std::string& text, int lo, int hi)
{
    // Six digits at most keep std::stoi within an int, and the digit test refuses signs, spaces
    // and fractions. So "007" is 7, while "+7" and "1000000" are refused before the range is
    // looked at.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int v = std::stoi(text);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

// The people served, with their photos: replaced whole when the folder is read again, so a
// request in flight keeps the set it started with.
struct Roster {
    std::filesystem::path dir;  // empty: the demo people
    // A position in this vector is the person's place in the "best" order, and also the index that
    // the photo store and the photo faults go by.
    std::vector<Person> people;
    // From a person's id to the position in people; it is filled once, before the roster is
    // shared, and then only read.
    std::map<std::string, std::size_t> indexById;
    std::unique_ptr<PhotoStore> photos;
};

// start() fills these fields before the server's threads run. After that, served changes only
// under rosterMutex, the picture cache and the face finder only under readMutex, and running is
// atomic; handlers read the rest without a lock, so a field that is to change later needs one.
struct Service::Impl {
    Options options;
    std::unique_ptr<PortraitPainter> painter;
    mutable std::mutex rosterMutex;
    std::shared_ptr<Roster> served;  // under rosterMutex
    std::mutex readMutex;            // one read of a folder at a time
    PictureCache pictures;           // under readMutex
    // Null while no folder has been read, when face framing is off or when the finder did not
    // load; photos are then cropped at their centre.
    std::shared_ptr<FaceFinder> faces;
    bool facesTried = false;
    std::unique_ptr<Authority> authority;
    std::string signInKey;  // made at each start; the last part of AUTH_URL
    // Null unless a Reset or Stall fault is set for a photo that exists at start.
    std::unique_ptr<RawFaults> rawFaults;
    HttpServer server;
    // Zero until bind() has given the real port; baseUrl() and appConfig() take zero to mean not
    // started.
    std::uint16_t port = 0;
    std::uint16_t rawPort = 0;
    // Never goes back to false, unlike running, so one instance can be started once only, even
    // after stop().
    bool started = false;
    std::atomic<bool> running{false};

    explicit Impl(Options o) : options(std::move(o)) {}

    void log(const std::string& line) const
    {
        // Calling an empty std::function throws, so a service without a log has to skip the call.
        if (options.log) options.log(line);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

    // The request log's form of a path: the sign-in key and the people's ids are left out.
    static std::string loggedPath(const std::string& path)
    {
        for (const std::string_view prefix : {"/o/oauth2/auth/", "/photos/", "/people/"}) {
            if (path.rfind(prefix, 0) != 0) continue;
            const std::size_t end = path.find('/', prefix.size());
            return std::string(prefix) + "*" + (end == std::string::npos ? std::string() : path.substr(end));
        }
        return path;
    }

    // The names this service answers to. Any other Host is a page of another site reaching it
    // through its own name (DNS rebinding), or a confused client: it gets nothing.
    bool ownAuthority(std::string_view host, bool portRequired = false) const
    {
        std::string name(host);
        // Host names do not depend on case, so with port 8080 "LOCALHOST:8080" is accepted like
        // "localhost:8080", while "localhost:9" is not.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string p = ":" + std::to_string(port);
        for (const char* own : {"127.0.0.1", "localhost"}) {
            if ((name == own && !portRequired) || name == own + p) return true;  // no port: as raw clients send it
        }
        return false;
    }

    // Answers true once it has written the refusal, which tells the gate that the request is
    // finished; false lets it go on to its route.
    bool refusedHost(const HttpRequest& req, HttpResponse& res) const
    {
        if (ownAuthority(req.header("Host"))) return false;
        res.status = 400;
        res.setContent("Bad Request: this service answers to " + base() + " only", "text/plain");
        return true;
    }

    std::optional<PhotoFault> photoFault(std::size_t index) const
    {
        // The key is a position in the "best" order, also when the feed is asked for
        // alphabetically, because peopleFeed passes roster positions and not places on the page.
        const auto it = options.faults.photos.find(static_cast<int>(index));
        if (it == options.faults.photos.end()) return std::nullopt;
        return it->second;
    }

    std::string photoBase(const Roster& r, std::size_t index) const
    {
        const auto fault = photoFault(index);
        // An absent fault compares unequal to both values, so an ordinary photo gets the normal
        // port. A client meets a reset or a stall just by following the address in the feed.
        const bool raw = fault == PhotoFault::Reset || fault == PhotoFault::Stall;
        return "http://127.0.0.1:" + std::to_string(raw ? rawPort : port) + "/photos/" + r.people[index].id +
               "/photo.jpg";
    }

    std::shared_ptr<Roster> current() const
    {
        // The lock covers only the copy of the pointer. The caller then works without it, so a
        // slow photo does not hold up usePeople(), and the copy keeps a replaced roster alive
        // until it is dropped.
        std::lock_guard lock(rosterMutex);
        return served;
    }

    // The people of `dir` (empty: the demo set), read now; the set served so far when nothing
    // in it changed, so its photos stay cached. Throws std::runtime_error when `dir` cannot be used.
    std::shared_ptr<Roster> readPeople(const std::filesystem::path& dir)
    {
        // Held for the whole read, as the picture cache and the face finder are used throughout.
        // current() takes rosterMutex inside it, so code that holds rosterMutex must not call
        // readPeople, or the two locks could wait for each other.
        std::lock_guard reading(readMutex);
        auto before = current();
        auto next = std::make_shared<Roster>();
        next->dir = dir;
        if (dir.empty()) {
            // The demo people do not change, so a demo roster already served is given back with
            // its cached photos. At the first start there is none yet.
            if (before && before->dir.empty()) return before;
            next->people = demoPeople(authority->addressKey());
        } else {
            if (options.faceFraming && !facesTried) {
                // Set before the attempt, so a finder that does not load is warned about once and
                // not tried again at each later read.
                facesTried = true;
                std::string why;
                faces = FaceFinder::load(&why);
                if (!faces) log("warning: photos are cropped at their centre: " + why);
            }
            const auto warn = [this](const std::string& w) { log("warning: " + w); };
            // The picture cache outlives the roster, so a later read of the folder can take
            // unchanged pictures from it. A null face finder means no face framing.
            next->people = folderPeople(dir, warn, authority->addressKey(), {faces.get(), &pictures});
            // Thrown before anything is published, so the people served so far stay.
            if (next->people.empty()) throw std::runtime_error(dir.string() + ": no readable JPEG or PNG pictures");
            const auto same = [](const Person& a, const Person& b) {
                // The pictures are compared as pointers, not byte by byte. An unchanged photo
                // counts as the same because the cache gives out the same shared bytes again; a
                // cache that made a fresh copy each time would make every read look like a change.
                return a.id == b.id && a.displayName == b.displayName && a.picture == b.picture;
            };
            // With both ends given, std::equal also tells lists of different length apart, and a
            // new order counts as a change. Returning the old pointer keeps its photo cache and is
            // how usePeople() knows that nothing changed.
            if (before && before->dir == dir &&
                std::equal(before->people.begin(), before->people.end(), next->people.begin(), next->people.end(),
                           same))
                return before;
        }
        for (std::size_t i = 0; i < next->people.size(); ++i) next->indexById[next->people[i].id] = i;
        next->photos = std::make_unique<PhotoStore>(next->people, *painter,
                                                    [this](const std::string& w) { log("warning: " + w); });
        return next;
    }

    // --- the sign-in pages -------------------------------------------------------------------

    void authorizationPage(const HttpRequest& req, HttpResponse& res)
    {
        // Set before the first check, so the error pages below carry these headers too.
        setPageHeaders(res);
        // Only who holds the sign-in address (the owner's app configuration, mode 0600, or the
        // owner's process) may ask for the owner's consent: any other local user reaches this
        // port too.
        if (!constantTimeEqual(req.matches[1], signInKey)) {
            return errorPage(res, {403, "access_denied",
                                   "This is not the sign-in address of this service. Sign in from the app "
                                   "configuration that the service wrote for its owner."});
        }
        const auto checked = authority->checkAuthorization(parseForm(queryOf(req.target)));
        if (const auto* e = std::get_if<AuthorizationError>(&checked)) return errorPage(res, *e);
        const auto& request = std::get<AuthorizationRequest>(checked);
        // The form carries only this reference. The approval works from the request held under it,
        // so editing the form in the browser cannot change the client, scope or redirect that were
        // checked above.
        const std::string reference = authority->holdForConsent(request);
        const std::string body =
            "<h1>Sign in with your account</h1><p>Signed in as <span class=\"user\">" + htmlEscape(options.userName) +
            "</span></p><p><b>" + kAppName +
            "</b> would like to know your name, basic info, and list of people you're connected to.</p>"
            "<form method=\"post\" action=\"/o/oauth2/approval\"><input type=\"hidden\" name=\"request\" value=\"" +
            htmlEscape(reference) +
            "\"><div class=\"actions\"><button type=\"submit\" id=\"deny\" name=\"decision\" "
            "value=\"deny\">Deny</button>"
            "<button type=\"submit\" id=\"allow\" class=\"allow\" name=\"decision\" value=\"allow\">Allow</button>"
            "</div></form>";
        res.setContent(page("Sign in - " + std::string(kAppName), body), "text/html; charset=utf-8");
    }

    void errorPage(HttpResponse& res, const AuthorizationError& e)
    {
        // The heading repeats the title, and both are escaped, since an error's text may quote
        // what the request sent.
        res.status = e.status;
        res.setContent(page(errorTitle(e), "<h1>" + htmlEscape(errorTitle(e)) + "</h1><p>" + htmlEscape(e.description) +
                                               "</p><p>No access was granted.</p>"),
                       "text/html; charset=utf-8");
    }

    // The title the app reads, for the decision on a checked request.
    std::string decide(const AuthorizationRequest& request, bool allow, std::string* code)
    {
        // A denial leaves *code untouched, and approval() relies on that: an empty code selects
        // its "Access denied" page.
        if (!allow) return deniedTitle(request.state);
        *code = authority->issueCode(request);
        return successTitle(request.state, *code);
    }

    void approval(const HttpRequest& req, HttpResponse& res)
    {
        setPageHeaders(res);
        // Only this service's own consent page may answer it: a browser names the page that
        // sent a form in Origin, so a form on another site (or no browser at all) is refused.
        const std::string origin = req.header("Origin");
        if (origin.rfind("http://", 0) != 0 || !ownAuthority(std::string_view(origin).substr(7), true)) {
            return errorPage(res, {403, "access_denied", "This approval did not come from the sign-in page."});
        }
        const Form form = parseForm(req.body);
        // A form that does not parse never reaches the authority. It ends as an absent request and
        // gets the same error as a reference that is unknown or used up.
        const auto request = form.valid ? authority->takeHeldConsent(form.get("request")) : std::nullopt;
        const std::string decision = form.get("decision");
        if (!request || (decision != "allow" && decision != "deny")) {
            return errorPage(
                res, {400, "invalid_request", "This sign-in has expired or was already answered. Please start again."});
        }
        std::string code;
        const std::string title = decide(*request, decision == "allow", &code);
        const std::string body =
            code.empty() ? "<h1>Access denied</h1><p>You can close this window.</p>"
                         : "<h1>Access granted</h1><p>Please copy this code, switch to your application and paste it "
                           "there:</p><input class=\"code\" readonly id=\"code\" value=\"" +
                               htmlEscape(code) + "\">";
        // The app reads the answer from the title. page() writes its & as an entity and the
        // browser's parser turns it back, so the web view sees the title just as decide() made it.
        res.setContent(page(title, body), "text/html; charset=utf-8");
    }

    void tokenEndpoint(const HttpRequest& req, HttpResponse& res)
    {
        res.setHeader("Cache-Control", "no-store");
        res.setHeader("Pragma", "no-cache");
        TokenReply reply;
        // Only the start is compared, so a type followed by "; charset=utf-8" passes as well.
        if (req.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0) {
            reply.status = 400;
            reply.body = {{"error", "invalid_request"},
                          {"error_description", "Expected an application/x-www-form-urlencoded body."}};
        } else {
            // The Authorization header goes along with the form because OAuth 2.0 lets a client
            // identify itself in either.
            reply = authority->token(parseForm(req.body), req.header("Authorization"), req.client);
        }
        if (reply.basicChallenge) res.setHeader("WWW-Authenticate", "Basic realm=\"" + base() + "/\"");
        sendJson(res, reply.status, reply.body);
    }

    // --- the people feed ---------------------------------------------------------------------

    void peopleFeed(const HttpRequest& req, HttpResponse& res)
    {
        // Taken once for the whole reply, so the count, the offsets and the photo addresses belong
        // to one set even if usePeople() replaces it meanwhile.
        const auto roster = current();
        const auto& people = roster->people;
        const std::string header = req.header("Authorization");
        // The token is checked before any parameter, so a caller without a valid one gets the 401
        // or 403 whatever else is wrong with the request.
        switch (authority->checkBearer(header)) {
        case BearerResult::Valid: break;
        case BearerResult::Missing:
            res.setHeader("WWW-Authenticate", "Bearer realm=\"" + base() + "/\"");
            return sendJson(res, 401,
                            googleError(401, "global", "required", "Login Required", "header", "Authorization"));
        case BearerResult::Invalid:
            res.setHeader("WWW-Authenticate", "Bearer realm=\"" + base() + "/\", error=\"invalid_token\"");
            return sendJson(res, 401,
                            googleError(401, "global", "authError", "Invalid Credentials", "header", "Authorization"));
        case BearerResult::InsufficientScope:
            res.setHeader("WWW-Authenticate", "Bearer realm=\"" + base() + "/\", error=\"insufficient_scope\"");
            return sendJson(res, 403, googleError(403, "global", "insufficientPermissions", "Insufficient Permission"));
        }
        const auto invalid = [&](const std::string& message, const std::string& param) {
            sendJson(res, 400, googleError(400, "global", "invalidParameter", message, "parameter", param));
        };
        if (req.matches[1] != "me") return sendJson(res, 404, googleError(404, "global", "notFound", "Not Found"));
        if (req.matches[2] != "visible")
            return invalid("Invalid string value: '" + std::string(req.matches[2]) + "'. Allowed values: [visible]",
                           "collection");
        int maxResults = 100;
        if (const auto given = req.param("maxResults")) {
            const auto v = boundedNumber(*given, 1, 100);
            if (!v)
                return invalid("Invalid value '" + *given + "'. Values must be within the range: [1, 100]",
                               "maxResults");
            maxResults = *v;
        }
        const std::string orderBy = req.param("orderBy").value_or("best");
        if (orderBy != "best" && orderBy != "alphabetical") {
            return invalid("Invalid string value: '" + orderBy + "'. Allowed values: [alphabetical, best]", "orderBy");
        }
        // The mark ties a page token to its order: an offset into the "best" list would point at
        // other people in the alphabetical one.
        const char orderMark = orderBy == "best" ? 'b' : 'a';
        std::size_t offset = 0;
        if (const auto given = req.param("pageToken")) {
            // Tokens are "Ei<offset><order mark>", issued by an earlier page of the same order.
            const std::string& t = *given;
            // The shortest token has four characters: "Ei", a digit and the mark. "Ei100b" has
            // six, so substr(2, 3) gives "100". The offset starts at 1, since the first page needs
            // no token, and may equal the number of people, which gives an empty page. The limit
            // is that of the roster served now, so a token from a larger set can be refused.
            const auto n = t.size() > 3 && t.rfind("Ei", 0) == 0 && t.back() == orderMark
                               ? boundedNumber(t.substr(2, t.size() - 3), 1, static_cast<int>(people.size()))
                               : std::nullopt;
            if (!n) return invalid("Invalid pageToken", "pageToken");
            offset = static_cast<std::size_t>(*n);
        }

        // Positions are sorted, not the people, so each entry still leads to its own photo and
        // fault.
        std::vector<std::size_t> order(people.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        if (orderBy == "alphabetical") {
            // People with equal names keep their "best" order. Every page sorts anew, so the
            // result must come out the same each time or paging could repeat one person and skip
            // another. Names compare byte by byte: "Zoe" comes before "adam".
            std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                return people[a].displayName < people[b].displayName;
            });
        }
        // The faults come after the token and parameter checks, so a test has to send a valid
        // request to see them.
        const PeopleFault fault = options.faults.people;
        if (fault == PeopleFault::NotJson) {
            res.status = 200;
            return res.setContent("<html><body>Service temporarily unavailable</body></html>",
                                  "application/json; charset=UTF-8");
        }
        if (fault == PeopleFault::ServerError) {
            res.status = 500;
            return res.setContent(R"({"error":{"code":500,"message":"Backend Error"}})",
                                  "application/json; charset=UTF-8");
        }
        // NoItems and Empty both count as a feed of nobody; they differ below, where NoItems
        // leaves the member out.
        const std::size_t total = fault == PeopleFault::None ? people.size() : 0;
        // With 120 people and 100 a page, the first page ends at 100 and the second at 120. When a
        // fault makes the total 0, end is 0 whatever the offset, so the loop does not run and no
        // next page is offered.
        const std::size_t end = std::min(total, offset + static_cast<std::size_t>(maxResults));
        json items = json::array();
        for (std::size_t k = offset; k < end; ++k) {
            const Person& p = people[order[k]];
            json person;
            person["kind"] = "plus#person";
            // Covers the id and the name only: a new picture for the same person does not change
            // this tag.
            person["etag"] = etagOf(p.id + p.displayName);
            person["objectType"] = "person";
            person["id"] = p.id;
            person["displayName"] = p.displayName;
            person["url"] = base() + "/people/" + p.id;
            // order[k] turns the place on the page back into the roster position that the address
            // and its fault depend on.
            person["image"] = {{"url", photoBase(*roster, order[k]) + "?sz=50"}};
            items.push_back(std::move(person));
        }
        json feed;
        feed["kind"] = "plus#peopleFeed";
        // Must be taken before items is moved into the feed further down. It covers this page's
        // entries, so each page has a tag of its own.
        feed["etag"] = etagOf(items.dump());
        feed["selfLink"] = base() + "/plus/v1/people/me/people/visible?orderBy=" + orderBy +
                           "&maxResults=" + std::to_string(maxResults);
        feed["title"] = kFeedTitle;
        // The end of this page is the offset of the next: "Ei100b" after the first 100 in "best"
        // order. The last page has end equal to total and gives no token.
        if (end < total) feed["nextPageToken"] = "Ei" + std::to_string(end) + orderMark;
        feed["totalItems"] = total;
        if (fault != PeopleFault::NoItems) feed["items"] = std::move(items);
        res.setHeader("Cache-Control", "private, max-age=0, must-revalidate, no-transform");
        sendJson(res, 200, feed);
    }

    // --- the photo service -------------------------------------------------------------------

    void photo(const HttpRequest& req, HttpResponse& res)
    {
        const auto roster = current();
        const auto& indexById = roster->indexById;
        PhotoStore& photos = *roster->photos;
        // An id from a set that has since been replaced is not found here and answers 404.
        const auto found = indexById.find(req.matches[1]);
        if (found == indexById.end()) {
            res.status = 404;
            return res.setContent("Not Found", "text/plain");
        }
        int size = 50;  // the size of the address as the feed gives it
        if (const auto given = req.param("sz")) {
            const auto v = boundedNumber(*given, 1, kMaxPhotoSide);
            if (!v) {
                res.status = 400;
                return res.setContent("sz must be a whole number from 1 to " + std::to_string(kMaxPhotoSide),
                                      "text/plain");
            }
            size = *v;
        }
        const std::size_t index = found->second;
        // Faults apply only after the id and the size are accepted, so a bad size answers 400 even
        // for a photo that is set to fail.
        if (const auto fault = photoFault(index)) switch (*fault) {
            case PhotoFault::NotFound: res.status = 404; return res.setContent("Not Found", "text/plain");
            case PhotoFault::ServerError:
                res.status = 500;
                return res.setContent("Internal Server Error", "text/plain");
            case PhotoFault::NotImage:
                return res.setContent("<html><body>This is not a picture.</body></html>", "image/jpeg");
            case PhotoFault::Oversized: {
                const auto head = photos.photo(index, size);
                res.setHeader("Content-Type", "image/jpeg");
                res.streamLength = kOversizedBytes;
                // The lambda holds its own share of the picture, as the body is still being sent
                // after this handler and its roster pointer are gone.
                res.streamPiece = [head](std::size_t offset) {
                    // The real picture's first bytes, then zeros, 64 KiB a write.
                    if (offset < head->size()) return head->substr(offset);
                    return std::string(64 * 1024, '\0');
                };
                return;
            }
            case PhotoFault::Reset:
            case PhotoFault::Stall: break;  // the feed sends these to the raw port; here, the photo
            }
        // A cached photo is answered here, its bytes shared; a new one is made off the event
        // loops, in the client's turn.
        const auto answer = [](HttpResponse& r, PhotoStore::Photo jpeg) {
            // No picture means that it could not be made. Such a reply leaves before the caching
            // header is set, so a failure is not kept for a day (86400 seconds) as a photo is.
            if (!jpeg) {
                r.status = 500;
                return r.setContent("Internal Server Error", "text/plain");
            }
            r.setHeader("Cache-Control", "public, max-age=86400");
            r.setSharedContent(std::move(jpeg), "image/jpeg");
        };
        if (auto jpeg = photos.cached(index, size)) return answer(res, std::move(jpeg));
        // The captured roster keeps its photo store alive until the reply is sent, even when
        // usePeople() puts another set in its place meanwhile.
        res.later = [roster, index, size, client = req.client, answer](auto send) {
            // Two ways lead to send: the callback once the photo is made, or the 503 below when
            // the store does not take the job. A path that skipped both would leave the client
            // without an answer.
            const bool queued = roster->photos->makeLater(index, size, client, [send, answer](PhotoStore::Photo jpeg) {
                HttpResponse made;
                answer(made, std::move(jpeg));
                send(std::move(made));
            });
            if (queued) return;
            HttpResponse busy;
            busy.status = 503;
            busy.setHeader("Retry-After", "1");
            busy.setContent("Too many photos asked for at once; ask again in a moment", "text/plain");
            send(std::move(busy));
        };
    }

    // Gives the raw port the beginning of a reply that never completes. It gets only the request
    // target, so the id and the size are picked out of the text by hand.
    std::string stallReply(const std::string& target)
    {
        const auto roster = current();
        const auto& indexById = roster->indexById;
        const std::size_t idStart = std::string("/photos/").size();
        // In "/photos/123/photo.jpg" the id starts at 8 and the next slash is at 11, so three
        // characters are taken.
        const auto found = indexById.find(target.substr(idStart, target.find('/', idStart) - idStart));
        int size = 50;
        if (const std::size_t q = target.find("sz="); q != std::string::npos) {
            std::string digits;
            for (std::size_t i = q + 3; i < target.size() && std::isdigit(static_cast<unsigned char>(target[i])); ++i)
                digits += target[i];
            // No digits, or a size out of range, fall back to 50, where the normal photo route
            // would answer 400.
            size = boundedNumber(digits, 1, kMaxPhotoSide).value_or(50);
        }
        // An unknown id gets the first person's photo, as the stall matters here and not the
        // picture.
        const auto jpeg = roster->photos->photo(found == indexById.end() ? 0 : found->second, size);
        // The length announces the whole photo but only half is sent: of 1000 bytes, 500 arrive
        // and the client goes on waiting for the rest.
        return "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg->size()) +
               "\r\n\r\n" + jpeg->substr(0, jpeg->size() / 2);
    }

    void profilePage(const HttpRequest& req, HttpResponse& res)
    {
        const auto roster = current();
        const auto found = roster->indexById.find(req.matches[1]);
        if (found == roster->indexById.end()) {
            res.status = 404;
            return res.setContent("Not Found", "text/plain");
        }
        const Person& p = roster->people[found->second];
        // The picture's address comes from photoBase, as in the feed, so a photo with a fault
        // fails on this page too.
        res.setContent(page(p.displayName, "<h1>" + htmlEscape(p.displayName) +
                                               "</h1><img alt=\"\" width=\"200\" height=\"200\" src=\"" +
                                               htmlEscape(photoBase(*roster, found->second)) + "?sz=200\">"),
                       "text/html; charset=utf-8");
    }

    void routes()
    {
        // The key is optional in the pattern, so an address without it reaches authorizationPage
        // and gets its 403 page, not a plain "not found".
        server.route("GET", "/o/oauth2/auth(?:/([^/]*))?",
                     [this](const auto& req, auto& res) { authorizationPage(req, res); });
        server.route("POST", "/o/oauth2/approval", [this](const auto& req, auto& res) { approval(req, res); });
        server.route("POST", "/o/oauth2/token", [this](const auto& req, auto& res) { tokenEndpoint(req, res); });
        // Both names are captured whatever they are, so that peopleFeed can refuse a wrong one
        // with an error body in Google's form.
        server.route("GET", R"(/plus/v1/people/([^/]+)/people/([^/]+))",
                     [this](const auto& req, auto& res) { peopleFeed(req, res); });
        server.route("GET", R"(/photos/([0-9]+)/photo\.jpg)", [this](const auto& req, auto& res) { photo(req, res); });
        server.route("GET", R"(/people/([0-9]+))", [this](const auto& req, auto& res) { profilePage(req, res); });
        server.route("GET", "/about", [](const auto&, auto& res) {
            res.setContent(page("About Vantor+", "<h1>Vantor+</h1><p>A collage of the people who matter to you, "
                                                 "served here by the local Vantor+ service.</p>"),
                           "text/html; charset=utf-8");
        });
        server.route("GET", "/tips", [](const auto&, auto& res) {
            res.setContent(page("Vantor+ tips", "<h1>Tips</h1><ul><li>Top 10, 25, 50 and 100 pick how many people the "
                                                "collage shows.</li><li>A layout change downloads the photos again at "
                                                "their new sizes.</li><li>Point the service at a folder of photos to "
                                                "make a collage of your own people.</li></ul>"),
                           "text/html; charset=utf-8");
        });
        if (!options.staticDir.empty()) server.serveStatic(options.staticDir);
        // ownAuthority reads the port at each request, so the gate can be set here although bind()
        // gives the port later.
        server.setGate([this](const HttpRequest& req, HttpResponse& res) { return refusedHost(req, res); });
        server.setDelay(options.faults.delayPerRequest);
        server.setLogger([this](const HttpRequest& req, const HttpResponse& res) {
            // The path only: no query, no body, no key; a photo's size asked (digits alone) is kept,
            // so the log shows what side each photo was fetched at.
            std::string size;
            // Only photo paths keep a size, and only up to six digits, so no other text of a query
            // can get into the log. A size that was refused, such as 999999, still shows.
            if (req.path.rfind("/photos/", 0) == 0) {
                const std::optional<std::string> sz = req.param("sz");
                if (sz && !sz->empty() && sz->size() <= 6 &&
                    std::all_of(sz->begin(), sz->end(), [](char c) { return c >= '0' && c <= '9'; }))
                    size = "?sz=" + *sz;
            }
            log(req.method + " " + loggedPath(req.path) + size + " " + std::to_string(res.status));
        });
        server.setErrorLog([this](const std::string& line) { log(line); });
    }
};

// Only keeps the options; files, ports and threads wait for start().
Service::Service(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Service::~Service()
{
    stop();
}

std::string Service::exchange(std::string_view request)
{
    if (!impl_->running) throw std::logic_error("the service is not started");
    return impl_->server.exchange(request);
}

void Service::start()
{
    Impl& s = *impl_;
    if (s.started) throw std::logic_error("the service was already started");
    // Set before the steps that can throw, so an instance whose start failed cannot be started
    // again; the caller makes a new one.
    s.started = true;
    s.signInKey = randomToken();
    s.painter = std::make_unique<PortraitPainter>(
        std::string_view(reinterpret_cast<const char*>(kPortraitFont), kPortraitFontSize));
    AuthoritySettings a;
    a.clientId = s.options.clientId;
    a.clientSecret = s.options.clientSecret;
    a.scope = s.options.scope;
    a.codeLifetime = s.options.codeLifetime;
    a.accessTokenLifetime = s.options.accessTokenLifetime;
    a.rotateRefreshTokens = s.options.rotateRefreshTokens;
    a.refuseRefresh = s.options.faults.refuseRefresh;
    a.stateFile = s.options.stateFile;
    a.clock = s.options.clock;
    // The callback refers to the Impl, which owns the authority and so outlives it.
    a.warn = [&s](const std::string& w) { s.log("warning: " + w); };
    s.authority = std::make_unique<Authority>(std::move(a));
    s.served = s.readPeople(s.options.peopleDir);  // after the authority: the ids are keyed with its address key
    const std::vector<Person>& people = s.served->people;

    // Keyed by id, since the address that reaches the raw port names the person by id and not by
    // position.
    std::map<std::string, RawFaults::Behaviour> raw;
    for (const auto& [index, fault] : s.options.faults.photos) {
        // A fault for a position that does not exist is reported and left out; the service starts
        // all the same.
        if (index < 0 || static_cast<std::size_t>(index) >= people.size()) {
            s.log("warning: no photo " + std::to_string(index) + " to fail: there are " +
                  std::to_string(people.size()) + " people");
            continue;
        }
        if (fault == PhotoFault::Reset) raw[people[index].id] = RawFaults::Behaviour::Reset;
        if (fault == PhotoFault::Stall) raw[people[index].id] = RawFaults::Behaviour::Stall;
    }
    if (!raw.empty()) {
        s.rawFaults =
            std::make_unique<RawFaults>(std::move(raw), [&s](const std::string& t) { return s.stallReply(t); });
        // Must come before the server starts, because the feed writes this port into the addresses
        // of these photos.
        s.rawPort = s.rawFaults->start();
    }

    s.routes();
    try {
        // A wanted port of 0 becomes the one really bound. It is stored before the server's
        // threads start, as the host gate and the addresses in the feed need it from the first
        // request.
        s.port = s.server.bind(s.options.port);
    } catch (const std::exception&) {
        // The raw port is already open here, and stop() would not close it: running is still
        // false, so stop() returns at once.
        if (s.rawFaults) s.rawFaults->stop();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(s.options.port));
    }
    s.server.start();
    s.running = true;
}

void Service::stop()
{
    Impl& s = *impl_;
    // The exchange lets one caller through. A second stop(), the destructor's included, or one on
    // a service that never ran does nothing.
    if (!s.running.exchange(false)) return;
    // The photo threads first: a photo they make is sent back through the event loops. (A set
    // of people replaced earlier stops its threads when the last request using it is done.)
    if (const auto roster = s.current()) roster->photos->stop();
    s.server.stop();
    if (s.rawFaults) s.rawFaults->stop();
}

bool Service::running() const
{
    return impl_->running;
}
std::uint16_t Service::port() const
{
    return impl_->port;
}
std::string Service::baseUrl() const
{
    // The port is not cleared by stop(), so a stopped service still gives the address it had.
    return impl_->port ? impl_->base() : std::string();
}
std::size_t Service::peopleCount() const
{
    const auto roster = impl_->current();
    // Before start() there is no roster, which counts as nobody.
    return roster ? roster->people.size() : 0;
}

bool Service::usePeople(const std::filesystem::path& dir)
{
    Impl& s = *impl_;
    if (!s.running) throw std::logic_error("the service is not started");
    // Read before rosterMutex is taken, so requests go on being served from the old set during a
    // slow read, and an exception leaves that set in place.
    auto next = s.readPeople(dir);
    std::lock_guard lock(s.rosterMutex);
    // Pointers are compared: readPeople returns the roster already served when nothing in it
    // changed.
    const bool changed = next != s.served;
    s.served = std::move(next);
    return changed;
}

std::filesystem::path Service::peopleFolder() const
{
    const auto roster = impl_->current();
    return roster ? roster->dir : std::filesystem::path();
}

std::vector<std::pair<std::string, std::string>> Service::appConfig() const
{
    if (!impl_->port) throw std::logic_error("the service is not started");
    const std::string b = baseUrl();
    return {{"APP_ID", impl_->options.clientId},
            {"APP_SECRET", impl_->options.clientSecret},
            {"AUTH_URL", b + "/o/oauth2/auth/" + impl_->signInKey},
            {"TOKEN_URL", b + "/o/oauth2/token"},
            {"LOGIN_SCOPE", impl_->options.scope},
            {"PEOPLE_URL", b + "/plus/v1/people/me/people/visible"},
            {"MAKER_URL", b + "/about"},
            {"TIPS_URL", b + "/tips"}};
}

void Service::writeAppConfig(const std::filesystem::path& file) const
{
    std::string text;
    for (const auto& [key, value] : appConfig()) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    }
    // Beside the target, so the rename stays on one file system and replaces the file in one step;
    // a reader finds the old text or the new, never a part.
    const std::string tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // The mode given to open() counts only for a file it creates, so a leftover .tmp would keep
    // its own. fchmod sets 0600 before the client secret and the sign-in key are written. A short
    // write counts as a failure.
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close() stands first, so the descriptor is closed even after a failed write, and an error it
    // reports makes the whole write fail.
    if (fd >= 0) ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(tmp.c_str(), file.c_str()) == 0;
    // The earlier configuration file is still as it was, since only a successful rename touches
    // it; just the temporary file is removed.
    if (!ok) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string Service::consent(const std::string& authorizationUrl, bool allow)
{
    Impl& s = *impl_;
    if (!s.authority) throw std::logic_error("the service is not started");
    // Only the query is looked at, not the sign-in key in the path: the caller already runs in the
    // process that holds the key.
    const auto checked = s.authority->checkAuthorization(parseForm(queryOf(authorizationUrl)));
    if (const auto* e = std::get_if<AuthorizationError>(&checked)) return errorTitle(*e);
    std::string code;
    // The code needs no return of its own, as the title already carries it.
    return s.decide(std::get<AuthorizationRequest>(checked), allow, &code);
}

}  // namespace vantor::service
