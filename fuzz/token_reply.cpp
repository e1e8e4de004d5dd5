// The token endpoint's reply as the app reads it. The first byte picks the status (200 or an
// error status), the rest is the body. A token that is accepted can never add a header line.
#include "Check.h"

#include <variant>

#include "account/Replies.h"

using namespace vantor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static constexpr int kStatuses[] = {200, 200, 200, 200, 400, 401, 403, 500};
    platform::HttpResponse reply;
    reply.status = kStatuses[data[0] % std::size(kStatuses)];
    reply.body = std::string(fuzz::text(data + 1, size - 1));
    const auto result = account::readTokenReply(reply);
    if (const auto* tokens = std::get_if<account::Tokens>(&result)) {
        fuzz::check(reply.status == 200, "tokens only from a 200 reply");
        fuzz::check(!tokens->accessToken.empty() && !tokens->tokenType.empty(), "an access token and its type");
        for (const char ch : tokens->accessToken + tokens->tokenType) {
            fuzz::check(ch > 0x20 && ch < 0x7F, "a token is visible ASCII");
        }
    }
    return 0;
}
