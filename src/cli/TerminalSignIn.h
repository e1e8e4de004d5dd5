#pragma once
// The sign-in "web view" of the command line. Interactive: it prints the
// provider's address on one line of standard error and reads the code the user
// copies from the provider's page from one line of standard input. (With the
// embedded local service, launch::LocalConsent gives the user's own consent instead.)
#include <functional>
#include <memory>
#include <string>

#include "platform/EventLoop.h"
#include "platform/SignInView.h"

class QSocketNotifier;

namespace vantor::cli {

class TerminalSignIn final : public platform::SignInView {
public:
    explicit TerminalSignIn(platform::EventLoop& loop);
    ~TerminalSignIn() override;

    void open(const platform::Viewport& viewport, std::function<void(const std::string& title)> onTitle) override;
    void setViewport(const platform::Viewport&) override {}
    void load(const std::string& url) override;
    void dispose() override;

    // The page title the provider shows for what the user typed: "Success state=..&code=.."
    // (the code percent-encoded once, as the provider writes it), or a denial for an empty line.
    static std::string titleFor(const std::string& authorizationUrl, const std::string& typed);

private:
    void readAvailable();
    void finish(const std::string& typed);
    void report(std::string title);
    void stopReading();

    platform::EventLoop& loop_;
    std::function<void(const std::string&)> onTitle_;
    std::string url_;
    std::string line_;
    std::unique_ptr<QSocketNotifier> notifier_;
    unsigned generation_ = 0;
};

}  // namespace vantor::cli
