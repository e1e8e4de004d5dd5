#pragma once
// `vantor` without a command opens the app's screen: it becomes `vantor-screen`, found
// beside itself (an installation) or where the build put it.
#include <string>
#include <vector>

namespace vantor::cli {

// True when these words ask for the screen: none, or only `--config FILE`.
bool asksForScreen(const std::vector<std::string>& words);

// Replaces this process with the screen, passing the words on. Returns only when it could not
// (no display, or no screen built), with the exit code after saying why on standard error.
int openScreen(const std::vector<std::string>& words);

}  // namespace vantor::cli
