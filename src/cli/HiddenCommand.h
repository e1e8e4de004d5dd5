#pragma once
// `vantor hide`, `vantor unhide` and `vantor hidden`: the account's hidden people in the settings.
#include "cli/Args.h"

namespace vantor::cli {

// Runs one of the three commands to its end; the exit code (0 done, 1 failed).
int runHiddenCommand(const Args& args);

}  // namespace vantor::cli
