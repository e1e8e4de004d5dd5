// Display names from the people service: what could steer a terminal or reorder the share text
// is replaced, everything a real name holds is kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "account/DisplayName.h"
#include "account/Replies.h"

namespace vantor::account {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character. It is a macro so that it joins with the
// string literals next to it.
#define FFFD "\xEF\xBF\xBD"

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores. The input is a std::string so that it can contain a zero byte.
struct NameCase {
    const char* name;
    std::string input;
    std::string clean;
};

class CleanDisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CleanDisplayName, Table)
{
    EXPECT_EQ(cleanDisplayName(GetParam().input), GetParam().clean);
}

// Tabs, carriage returns, line feeds, U+0085, U+2028 and U+2029 each become one space, so CR LF
// gives two. Other controls and the bidi embeddings, overrides and isolates become U+FFFD. A
// cut-off sequence gives one U+FFFD for its valid start (E2 80), but bytes that can never form a
// character give one each (E0 80 AF gives three). A stray E2 must not hide the override after it.
// Literals are split where a following hex digit would extend the escape, and the zero-byte case
// passes its length because a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Names, CleanDisplayName,
    ::testing::Values(
        NameCase{"Plain", "Ada Lovelace", "Ada Lovelace"}, NameCase{"Empty", "", ""},
        NameCase{"Accents", "Zoë Ñúñez", "Zoë Ñúñez"}, NameCase{"Cjk", "中村 愛子", "中村 愛子"},
        NameCase{"Emoji", "Kim \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB",
                 "Kim \xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
        NameCase{"HebrewWithMark", "\xD7\xA9\xD7\xA8\xD7\x94\xE2\x80\x8F (Sara)",
                 "\xD7\xA9\xD7\xA8\xD7\x94\xE2\x80\x8F (Sara)"},
        NameCase{"LastCodePoint", "a\xF4\x8F\xBF\xBF", "a\xF4\x8F\xBF\xBF"},
        NameCase{"EscColour", "\x1B[31mRed\x1B[0m", FFFD "[31mRed" FFFD "[0m"},
        NameCase{"EscTitle", "\x1B]0;owned\x07", FFFD "]0;owned" FFFD},
        NameCase{"EscClearScreen", "\x1B[2J\x1B[H", FFFD "[2J" FFFD "[H"},
        NameCase{"CarriageReturn", "Eve\rAdmin", "Eve Admin"}, NameCase{"CrLf", "Eve\r\nAdmin", "Eve  Admin"},
        NameCase{"Tab", "Ann\tBo", "Ann Bo"}, NameCase{"Nul", std::string("Ann\0Bo", 6), "Ann" FFFD "Bo"},
        NameCase{"Backspace", "Ann\b\b\bBob", "Ann" FFFD FFFD FFFD "Bob"}, NameCase{"Delete", "Ann\x7F", "Ann" FFFD},
        NameCase{"C1Csi",
                 "x\xC2\x9B"
                 "31m",
                 "x" FFFD "31m"},
        NameCase{"C1NextLine",
                 "a\xC2\x85"
                 "b",
                 "a b"},
        NameCase{"LineSeparator",
                 "a\xE2\x80\xA8"
                 "b\xE2\x80\xA9"
                 "c",
                 "a b c"},
        NameCase{"RightToLeftOverride", "evil\xE2\x80\xAEgnp.exe", "evil" FFFD "gnp.exe"},
        NameCase{"AllEmbeddingsAndOverrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
                 FFFD FFFD FFFD FFFD FFFD},
        NameCase{"Isolates",
                 "\xE2\x81\xA6"
                 "a\xE2\x81\xA7"
                 "b\xE2\x81\xA8"
                 "c\xE2\x81\xA9",
                 FFFD "a" FFFD "b" FFFD "c" FFFD},
        NameCase{"NeighboursOfTheBidiRangesKept", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
                 " \xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        NameCase{"LoneContinuation",
                 "a\x80"
                 "b",
                 "a" FFFD "b"},
        NameCase{"InvalidLeads", "\xC0\xAF\xF5\xFF", FFFD FFFD FFFD FFFD},
        NameCase{"TruncatedAtEnd", "ab\xE2\x80", "ab" FFFD},
        NameCase{"TruncatedBeforeAscii",
                 "\xF0\x9F\x91"
                 "A",
                 FFFD "A"},
        NameCase{"OverlongThreeBytes", "\xE0\x80\xAF", FFFD FFFD FFFD},
        NameCase{"Surrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
        NameCase{"BeyondLastCodePoint", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
        NameCase{"OverrideHiddenInBadBytes", "\xE2\xE2\x80\xAE", FFFD FFFD}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

// What comes out is always clean: cleaning twice changes nothing.
TEST(CleanDisplayName, IsIdempotent)
{
    // The inputs mix controls, an override, a cut-off sequence and a surrogate. Their replacements
    // must themselves pass through unchanged, or a second cleaning would differ.
    for (const std::string name : {"\x1B[31m\xE2\x80\xAEx\r", "\xF0\x9F\x91", "a\xC2\x85\xED\xA0\x80"}) {
        const std::string once = cleanDisplayName(name);
        EXPECT_EQ(cleanDisplayName(once), once);
    }
}

// The people reply hands on cleaned names; identifiers and photo addresses are not names.
TEST(CleanDisplayName, ThePeopleReplyCleansItsNames)
{
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = R"({"items":[
        {"displayName":"\u001b[2JEve\r\nAdmin\u202e","id":"1","image":{"url":"https://p.test/a?sz=50"}},
        {"displayName":"Zo\u00eb","id":"2","image":{"url":"https://p.test/b"}}
    ]})";
    // If the reply is read as a failure, std::get throws and the test fails here.
    const auto people = std::get<std::vector<Person>>(readPeopleReply(reply));
    // Fatal on a mismatch, because the lines below index the list.
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].displayName, FFFD "[2JEve  Admin" FFFD);
    EXPECT_EQ(people[0].id, "1");
    EXPECT_EQ(people[1].displayName, "Zoë");
}

}  // namespace
}  // namespace vantor::account
