#pragma once
// Checks the eight settings before the app is built with them.
#include <optional>
#include <string>
#include <string_view>

#include "core/AppConfig.h"

namespace vantor::core {

// The rule every setting's value keeps: one token, present, without spaces or control characters
// (they would end up in addresses and form fields). None when the value keeps it.
std::optional<std::string> valueProblem(std::string_view setting, std::string_view value);

// None when the configuration is usable; otherwise a message that names the key at fault.
// Every key but the two web pages must be present; AUTH_URL, TOKEN_URL and PEOPLE_URL carry secrets and must be
// https, except on a loopback host (127.0.0.0/8, ::1, localhost), where http is allowed;
// MAKER_URL and TIPS_URL, when given, must be http or https web addresses or pages on this
// machine (isFilePage); either may be empty (its entry opens nothing).
std::optional<std::string> validateConfig(const AppConfig& config);

// The same checks on MAKER_URL and TIPS_URL alone (a configuration that names no provider).
std::optional<std::string> validatePages(const AppConfig& config);

// A page on this machine, e.g. one installed with the app: "file:///" and an absolute path,
// printable ASCII (a file name outside it percent-encoded). Never something to hand to others.
bool isFilePage(std::string_view url);

// The rule of every address the app sends something to or fetches from (the endpoints, and the
// photo addresses of the people reply): https, or http on a loopback host; printable ASCII
// without spaces or backslashes, with a host.
bool isSecureAddress(std::string_view url);

// 127.0.0.0/8 in dotted-quad form, "::1" (with or without brackets) or "localhost".
bool isLoopbackHost(std::string_view host);

}  // namespace vantor::core
