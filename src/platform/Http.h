#pragma once
// HTTP: GET with headers and URL-encoded form POST. Requests are plain data,
// so a test asserts on exactly what was sent.
#include <cstddef>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantor::platform {

using Fields = std::vector<std::pair<std::string, std::string>>;  // headers or form fields, in order

struct HttpRequest {
    enum class Method { Get, PostForm };
    Method method = Method::Get;
    std::string url;
    Fields headers;
    Fields form;                                 // PostForm only; the port URL-encodes it
    std::size_t maxBodyBytes = 4 * 1024 * 1024;  // larger replies are refused as a network failure
    // A deadline for the whole reply shorter than the port's own, when set; zero or less: the
    // request fails at once as a network failure, unsent.
    std::optional<std::chrono::milliseconds> deadline;
};

struct HttpResponse {
    enum class Outcome {
        Completed,        // a reply arrived, whatever its status
        NetworkFailure,   // no reply: refused, reset, timed out, too large
        SecurityFailure,  // TLS or certificate error
    };
    Outcome outcome = Outcome::Completed;
    int status = 0;
    Fields headers;
    std::string body;
    std::string error;  // what went wrong, for failures; never carries a secret
};

class Http {
public:
    virtual ~Http() = default;
    // Answers later, as an event.
    virtual void send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
};

}  // namespace vantor::platform
