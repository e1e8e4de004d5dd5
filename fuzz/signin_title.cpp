// The title of the provider's out-of-band page, which the sign-in web view reports.
#include "Check.h"

#include <string>

#include "account/SignIn.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string title(fuzz::text(data, size));
    const account::TitleAnswer answer = account::readTitle(title);
    using Kind = account::TitleAnswer::Kind;
    if (answer.kind == Kind::NotAnAnswer) {
        fuzz::check(!title.starts_with("Success ") && !title.starts_with("Denied "), "an answer is read as one");
    }
    if (answer.kind == Kind::Malformed) {
        fuzz::check(!answer.code && !answer.state && !answer.error, "a malformed answer carries nothing");
    }
    // A decoded value is never longer than its encoded form in the title.
    for (const auto* value : {&answer.code, &answer.state, &answer.error}) {
        if (*value) fuzz::check((*value)->size() <= title.size(), "values come from the title");
    }
    return 0;
}
