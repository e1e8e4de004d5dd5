#include "account/People.h"

#include "account/Crypto.h"

namespace vantor::account {

void People::request(const Tokens& tokens)
{
    platform::HttpRequest req;
    req.method = platform::HttpRequest::Method::Get;
    req.url = c_.config.PEOPLE_URL + "?maxResults=100&orderBy=best&token_type=" + percentEncode(tokens.tokenType) +
              "&expires_in=" + percentEncode(tokens.expiresIn);
    req.headers.emplace_back("Authorization", tokens.tokenType + " " + tokens.accessToken);
    const std::uint64_t series = c_.state.series;
    c_.platform.http.send(std::move(req), alive_.guard([this, series](platform::HttpResponse reply) {
        handleComplete2(series, reply);
    }));
}

void People::handleComplete2(std::uint64_t series, const platform::HttpResponse& reply)
{
    core::AppState& s = c_.state;
    if (series != s.series) return;  // a cancelled or superseded run

    auto result = readPeopleReply(reply);
    if (const core::Message* failure = std::get_if<core::Message>(&result)) {
        run_.fail(*failure);
        return;
    }
    std::vector<Person>& people = std::get<std::vector<Person>>(result);
    s.googleMax = static_cast<int>(people.size());

    if (s.googleMax == 0) {
        run_.supersede();
        run_.dropPhotosAndPeople();
        s.canClose = true;
        s.isDownloading = false;
        s.doneDownloading = false;
        s.cancelDownload = true;
        run_.unlockEntries();
        // The window already shows the run's "Processing.." notice; now a tap closes it.
        window_.setTexts(core::Message::NoFollowers);
        c_.platform.runs.runEnded({platform::RunEnd::Outcome::NoPeople, std::nullopt});
        return;
    }

    s.myList.clear();
    s.myURLs.clear();
    s.myIDs.clear();
    for (Person& person : people) {
        s.myList.push_back(std::move(person.displayName));
        s.myURLs.push_back(std::move(person.imageUrl));
        s.myIDs.push_back(std::move(person.id));
    }
    downloader_.start();
}

}  // namespace vantor::account
