#pragma once
// The HTTP port of `vantor login`. A login is a run that stops at the sign-in: every request
// passes except the people request, which is held back and never sent, so no people list, no
// photo and no collage follow. The login ends once the new sign-in is kept.
#include <functional>
#include <string>
#include <utility>

#include "platform/Http.h"

namespace vantor::cli {

class SignInOnlyHttp final : public platform::Http {
public:
    SignInOnlyHttp(platform::Http& inner, std::string peopleUrl) : inner_(inner), peopleUrl_(std::move(peopleUrl)) {}

    // Told when the people request is held back: the sign-in is done.
    std::function<void()> onPeopleHeld;

    void send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override
    {
        const std::string& url = request.url;
        if (request.method == platform::HttpRequest::Method::Get &&
            (url == peopleUrl_ || url.starts_with(peopleUrl_ + "?"))) {
            if (onPeopleHeld) onPeopleHeld();
            return;
        }
        inner_.send(std::move(request), std::move(done));
    }

private:
    platform::Http& inner_;
    std::string peopleUrl_;
};

}  // namespace vantor::cli
