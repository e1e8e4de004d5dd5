#include "account/People.h"

#include "account/Crypto.h"

namespace vantor::account {

void People::request(const Tokens& tokens)
{
    platform::HttpRequest req;
    req.method = platform::HttpRequest::Method::Get;
    req.url =
        withQuery(c_.config.PEOPLE_URL, "maxResults=100&orderBy=best&token_type=" + percentEncode(tokens.tokenType) +
                                            "&expires_in=" + percentEncode(tokens.expiresIn));
    req.headers.emplace_back("Authorization", tokens.tokenType + " " + tokens.accessToken);
    const std::uint64_t series = run_.series();
    c_.platform.http.send(std::move(req), alive_.guard([this, series](const platform::HttpResponse& reply) {
        handleComplete2(series, reply);
    }));
}

void People::handleComplete2(std::uint64_t series, const platform::HttpResponse& reply)
{
    if (series != run_.series()) return;  // a cancelled or superseded run
    auto result = readPeopleReply(reply);
    if (const core::Message* failure = std::get_if<core::Message>(&result)) {
        run_.fail(*failure);
        return;
    }
    core::PeopleList list;
    for (Person& person : std::get<std::vector<Person>>(result)) {
        list.names.push_back(std::move(person.displayName));
        list.urls.push_back(std::move(person.imageUrl));
        list.ids.push_back(std::move(person.id));
    }
    if (run_.peopleArrived(series, std::move(list))) peopleArrived_();
}

}  // namespace vantor::account
