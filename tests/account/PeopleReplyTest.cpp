// The people reply as the app reads it: only the fields it uses, of the first 100 people, with
// the member given last holding, as in a parsed document; a reply nested deeper than any reply
// of the service is refused.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "account/DisplayName.h"
#include "account/Replies.h"

namespace vantor::account {
namespace {

#define FFFD "\xEF\xBF\xBD"

std::variant<std::vector<Person>, core::Message> read(std::string body)
{
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = std::move(body);
    return readPeopleReply(reply);
}

std::string nested(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

struct ReplyCase {
    const char* name;
    std::string body;
    std::vector<Person> people;  // {name, url, id}; empty with refused
    bool refused = false;
};

std::ostream& operator<<(std::ostream& out, const ReplyCase& c)
{
    return out << c.name;
}

class PeopleReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(PeopleReply, IsReadAsADocumentWouldBe)
{
    const ReplyCase& c = GetParam();
    const auto result = read(c.body);
    if (c.refused) {
        ASSERT_TRUE(std::holds_alternative<core::Message>(result));
        EXPECT_EQ(std::get<core::Message>(result), core::Message::BadReply);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<std::vector<Person>>(result));
    const auto& people = std::get<std::vector<Person>>(result);
    ASSERT_EQ(people.size(), c.people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(people[i].displayName, c.people[i].displayName);
        EXPECT_EQ(people[i].imageUrl, c.people[i].imageUrl);
        EXPECT_EQ(people[i].id, c.people[i].id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PeopleReply,
    ::testing::Values(
        ReplyCase{
            "Plain",
            R"({"kind":"plus#peopleFeed","items":[{"displayName":"Ann","id":"1","image":{"url":"https://p.test/a?sz=50"}},
                      {"displayName":"Bo","id":"2","image":{"url":"https://p.test/b"},"etag":{"x":[1,2]}}]})",
            {{"Ann", "https://p.test/a", "1"}, {"Bo", "https://p.test/b", "2"}}},
        ReplyCase{"FieldsOfOtherTypesAreEmpty",
                  R"({"items":[{"displayName":5,"id":["1"],"image":"https://p.test/a"},7,null,["x"],
                      {"image":{"url":{"href":"https://p.test/b"}}}]})",
                  {{}, {}, {}, {}, {}}},
        ReplyCase{"TheLastOfAMemberGivenTwiceHolds",
                  R"({"items":[{"id":"1"}],"items":[{"displayName":"A","displayName":"B","id":"x","id":"y",
                      "image":{"url":"https://p.test/1"},"image":{"width":3}},{"image":{"url":"https://p.test/2","url":"https://p.test/3"}}]})",
                  {{"B", "", "y"}, {"", "https://p.test/3", ""}}},
        ReplyCase{
            "NamesAndUrlsOnlyWhereTheyBelong",
            R"({"displayName":"top","url":"https://p.test/top","items":[{"image":{"deep":{"url":"https://p.test/no"},"url":"https://p.test/yes"},
                      "other":{"displayName":"no","id":"no"}}]})",
            {{"", "https://p.test/yes", ""}}},
        ReplyCase{"ItemsNotAnArrayAtTheEnd", R"({"items":[{"id":"1"}],"items":{"id":"2"}})", {}, true},
        ReplyCase{"NoItems", R"({"kind":"plus#peopleFeed"})", {}, true},
        ReplyCase{"ItemsOnlyInsideAnotherMember", R"({"feed":{"items":[{"id":"1"}]}})", {}, true},
        ReplyCase{"NotAnObject", R"([{"items":[]}])", {}, true},
        ReplyCase{"TrailingBytes", R"({"items":[]} x)", {}, true},
        ReplyCase{"CutShortAfterThePeople", R"({"items":[{"id":"1"}],"more":[)", {}, true},
        ReplyCase{"DeepestAllowed", R"({"items":[],"x":)" + nested(31) + "}", {}},
        ReplyCase{"OneLevelTooDeepInAMemberTheAppDoesNotRead", R"({"items":[],"x":)" + nested(32) + "}", {}, true},
        ReplyCase{"AMegabyteOfBrackets", std::string(1u << 20, '['), {}, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& param) { return std::string(param.param.name); });

// A collage holds 100 people: of a longer reply the first 100 are kept, in order, and the rest
// are read only as far as the parse needs.
TEST(PeopleReplyLength, TheFirstHundredPeopleAreKept)
{
    std::string body = R"({"items":[)";
    for (int i = 0; i < 150; ++i) {
        body += (i ? "," : "");
        body += R"({"displayName":"P)" + std::to_string(i) + R"(","id":")" + std::to_string(i) + R"("})";
    }
    body += "]}";
    const auto people = std::get<std::vector<Person>>(read(body));
    ASSERT_EQ(people.size(), 100u);
    EXPECT_EQ(people.front().id, "0");
    EXPECT_EQ(people.back().id, "99");
    EXPECT_EQ(people.back().displayName, "P99");
}

// Identifiers reach the share text: what is not a plain token is cleaned as a name is (and
// keeps no directional mark, which a name may), and neither is longer than its bound.
TEST(PeopleReplyIds, AreCleanedAndBounded)
{
    const std::string longLine(10000, 'x');
    const auto people = std::get<std::vector<Person>>(read(
        R"({"items":[{"id":"\u001b[2J\u001b]0;owned\u0007"},{"id":"1\r\n2.) +forged"},{"id":"evil\u202egnp\u2066"},{"id":"\u200f160544\u200e\u061c"},
            {"id":")" +
        longLine + R"("},{"displayName":")" + longLine + R"(","id":"117493276123456789012"}]})"));
    ASSERT_EQ(people.size(), 6u);
    EXPECT_EQ(people[0].id, FFFD "[2J" FFFD "]0;owned" FFFD);
    EXPECT_EQ(people[1].id, "1  2.) +forged");
    EXPECT_EQ(people[2].id, "evil" FFFD "gnp" FFFD);
    EXPECT_EQ(people[3].id, FFFD "160544" FFFD FFFD);
    EXPECT_EQ(people[4].id, std::string(kMaxIdCharacters - 1, 'x') + "\xE2\x80\xA6");
    EXPECT_EQ(people[5].id, "117493276123456789012");
    EXPECT_EQ(people[5].displayName, std::string(kMaxNameCharacters - 1, 'x') + "\xE2\x80\xA6");
}

}  // namespace
}  // namespace vantor::account
