#pragma once
// One run of the command line: the app's logic built by the assembly both front ends share
// (launch::Assembly) on the headless screen, the terminal's sign-in and the watched keychain,
// driven by the presses a user would make, until it ends.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppConfig.h"
#include "cli/Args.h"
#include "collage/Compose.h"
#include "platform/RunListener.h"

namespace vantor::cli {

class Session {
public:
    explicit Session(Args args);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets everything up and starts the command; the Qt event loop then runs it and
    // QCoreApplication::exit() carries the exit code. Returns an exit code at once
    // when the command cannot start (1, the reason already printed), or nullopt.
    std::optional<int> start();

private:
    void buildApp(const core::AppConfig& config);
    void afterStartUp();
    void press(std::string control);
    void runEnded(const platform::RunEnd& end);
    void checkSignedOut();
    // Whether this message of the message window reaches the terminal.
    bool worthShowing(platform::Message message) const;
    void finish(int code);
    void exitWhenSettled();
    int writeShareText(const std::string& text);
    int writeCollage();

    struct Parts;
    Args args_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace vantor::cli
