#pragma once
// Reading the JSON replies of the token endpoint and the people service: status, JSON and
// the fields checked, with the failure named so the run can say what went wrong.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Messages.h"
#include "platform/Http.h"

namespace vantor::account {

// What a successful token reply carries.
struct Tokens {
    std::string accessToken;
    std::string tokenType;
    std::string expiresIn;                    // seconds, in decimal as received; empty when absent
    std::optional<std::string> refreshToken;  // absent: keep the one stored
};

// A token reply that is no use, and why.
struct TokenFailure {
    core::Message message;
    bool invalidGrant = false;  // the provider no longer accepts the grant
};

std::variant<Tokens, TokenFailure> readTokenReply(const platform::HttpResponse& reply);

// One person of the people reply; fields missing or of the wrong type are empty. The display
// name is cleaned (cleanDisplayName) before anything shows or shares it.
struct Person {
    std::string displayName;
    std::string imageUrl;  // with its first "?sz=50" removed
    std::string id;
};

std::variant<std::vector<Person>, core::Message> readPeopleReply(const platform::HttpResponse& reply);

// The failure message of a reply that did not complete.
core::Message transportFailure(const platform::HttpResponse& reply);

}  // namespace vantor::account
