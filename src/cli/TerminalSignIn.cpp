#include "cli/TerminalSignIn.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cctype>
#include <cerrno>
#include <iostream>

#include "account/Crypto.h"

namespace vantor::cli {

namespace {

std::string trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

// The raw (still encoded) value of one query parameter of an address.
std::string queryValue(const std::string& url, const std::string& key)
{
    const auto query = url.find('?');
    if (query == std::string::npos) return {};
    std::size_t pos = query + 1;
    while (pos <= url.size()) {
        auto end = url.find_first_of("&#", pos);
        if (end == std::string::npos) end = url.size();
        const std::string pair = url.substr(pos, end - pos);
        if (pair.starts_with(key + "=")) return pair.substr(key.size() + 1);
        if (end >= url.size() || url[end] == '#') break;
        pos = end + 1;
    }
    return {};
}

}  // namespace

TerminalSignIn::TerminalSignIn(platform::EventLoop& loop) : loop_(loop) {}

TerminalSignIn::~TerminalSignIn() = default;

void TerminalSignIn::open(const platform::Viewport&, std::function<void(const std::string& title)> onTitle)
{
    dispose();
    onTitle_ = std::move(onTitle);
}

std::string TerminalSignIn::titleFor(const std::string& authorizationUrl, const std::string& typed)
{
    const std::string state = queryValue(authorizationUrl, "state");
    std::string code = trim(typed);
    if (code.empty()) return state.empty() ? "Denied error=access_denied" : "Denied error=access_denied&state=" + state;
    // The whole title pasted from the provider's page is taken as it is.
    if (code.starts_with("Success ") || code.starts_with("Denied ")) return code;
    // The page shows the code decoded; a copy from the title or an address is encoded once.
    const std::string encoded = account::percentEncode(account::percentDecode(code).value_or(code));
    return state.empty() ? "Success code=" + encoded : "Success state=" + state + "&code=" + encoded;
}

void TerminalSignIn::load(const std::string& url)
{
    stopReading();
    url_ = url;
    line_.clear();
    // Standard error, as every other word of the app: standard output carries only what was
    // asked for (the share text, a collage on "-").
    std::cerr << "Sign in at this address:\n" << url << std::endl;
    if (::isatty(STDIN_FILENO) == 1)
        std::cerr << "Open the address above in a browser, sign in, and paste the code here: " << std::flush;
    notifier_ = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

void TerminalSignIn::readAvailable()
{
    char buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;        // nothing to read after all; the notifier fires again
    if (count <= 0) {  // end of input (or a broken one): nothing more will be typed
        finish(line_);
        return;
    }
    line_.append(buffer, static_cast<std::size_t>(count));
    if (const auto newline = line_.find('\n'); newline != std::string::npos)
        finish(line_.substr(0, newline));
    else if (line_.size() > 4096)
        finish({});  // no code is this long
}

void TerminalSignIn::finish(const std::string& typed)
{
    stopReading();
    report(titleFor(url_, typed));
}

void TerminalSignIn::report(std::string title)
{
    // A title is dropped if the view was disposed or replaced before it arrives.
    loop_.post([this, generation = generation_, title = std::move(title)] {
        if (generation == generation_ && onTitle_) onTitle_(title);
    });
}

void TerminalSignIn::stopReading()
{
    // Called from the notifier's own signal: delete it later, not now.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
}

void TerminalSignIn::dispose()
{
    stopReading();
    ++generation_;
    onTitle_ = nullptr;
}

}  // namespace vantor::cli
