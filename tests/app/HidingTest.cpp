// Hidden people: left out of the collage and the share text, the next person in their place,
// kept per account in the settings; the collage's places as the screen names them.
#include <gtest/gtest.h>

#include "collage/Layouts.h"
#include "core/HiddenPeople.h"
#include "download/PhotoSizes.h"
#include "Harness.h"

namespace vantor::testing {
namespace {

// The person a photo of the fake loader shows (photo() colours it by person), or -1 for a marker tile.
int personShown(const collage::Image& tile)
{
    if (tile.isNull() || tile.hasAlpha()) return -1;
    return static_cast<int>(tile.pixel(0, 0) & 0xFFFFFFu) - 1;
}

// Checks that the last composition drew `people` in order, each at its place's side.
void expectComposed(const Harness& h, int layout, const std::vector<int>& people)
{
    ASSERT_FALSE(h.calls.empty());
    const ComposeCall& call = h.calls.back();
    for (std::size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE("place " + std::to_string(i + 1));
        EXPECT_EQ(personShown(call.photos[i]), people[i]);
        EXPECT_EQ(call.photos[i].width(), download::photoSide(layout, static_cast<int>(i)));
    }
}

std::vector<int> range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i) out.push_back(i);
    return out;
}

std::size_t asksFor(const Harness& h, int person)
{
    std::size_t n = 0;
    for (const auto& asked : h.p.images.asked) n += Harness::personOf(asked.url) == person;
    return n;
}

TEST(HiddenPeople, AStoredHiddenPersonIsNeitherDownloadedNorShownNorShared)
{
    Harness h;
    h.p.settings.values["hidden"] = R"([{"id":"id2","name":"Person 2"}])";
    h.firstRun(10, 12);
    ASSERT_TRUE(h.state().imageReady);
    EXPECT_EQ(asksFor(h, 2), 0u);
    EXPECT_EQ(h.state().myIDs.size(), 11u);
    expectComposed(h, 1, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10});

    h.app->click("shareButton");
    h.app->click("tag2");
    h.run();
    ASSERT_TRUE(h.state().theMessage);
    const std::string& text = *h.state().theMessage;
    EXPECT_NE(text.find("3.) Person 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("10.) Person 10\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Person 2\n"), std::string::npos) << text;
}

TEST(HiddenPeople, EveryoneHiddenEndsAsNoPeople)
{
    Harness h;
    h.p.settings.values["hidden"] = R"([{"id":"id0"},{"id":"id1"}])";
    h.firstRun(10, 2);
    EXPECT_FALSE(h.state().imageReady);
    EXPECT_TRUE(h.p.images.asked.empty());
    EXPECT_EQ(h.p.screen.textOf("tipHeader"), "No Followers Found!");
    ASSERT_FALSE(h.p.runs.ended.empty());
    EXPECT_EQ(h.p.runs.ended.back().outcome, platform::RunEnd::Outcome::NoPeople);
}

// In every layout the next person takes the hidden one's place; the places before it keep their
// photos, and a moved person's photo is reused where the new tile has its old side.
TEST(HiddenPeople, HidingFromTheCollageMovesTheNextPersonUpInEveryLayout)
{
    // With kept replies the shown collage holds no photos: the places before the change and the
    // people who move get theirs again from their replies.
    for (const bool kept : {false, true})
        for (int layout = 1; layout <= 4; ++layout) {
            SCOPED_TRACE("layout " + std::to_string(layout) + (kept ? ", replies kept" : ""));
            Harness h;
            h.keepReplies = kept;
            h.p.settings.values["grid"] = std::to_string(layout);
            h.firstRun(10, 14);
            ASSERT_TRUE(h.state().imageReady);
            const std::size_t askedBefore = h.p.images.asked.size();

            h.app->hidePerson("id1");
            h.settle();
            h.loadPhotos();
            ASSERT_TRUE(h.state().imageReady);
            EXPECT_TRUE(h.state().isThisEnabled);
            std::vector<int> shown{0};
            for (int i = 2; i <= 10; ++i) shown.push_back(i);
            expectComposed(h, layout, shown);
            EXPECT_EQ(h.state().myIDs.size(), 13u);

            // Only photos whose tile side changed are asked again, and never that of a place before it.
            std::size_t expected = 0;
            for (int i = 1; i < 13; ++i)
                expected += download::photoSide(layout, i) != download::photoSide(layout, i + 1) || i + 1 >= 14;
            EXPECT_EQ(h.p.images.asked.size() - askedBefore, expected);
            for (std::size_t i = askedBefore; i < h.p.images.asked.size(); ++i)
                EXPECT_GT(Harness::personOf(h.p.images.asked[i].url), 1);

            // Kept for the account, flushed to disk, with the name the person had.
            EXPECT_EQ(h.p.settings.flushed.at("hidden"), R"([{"id":"id1","name":"Person 1"}])");
        }
}

TEST(HiddenPeople, ShowingAgainFromThePanelRestoresThePlaceAndForgetsTheKey)
{
    Harness h;
    h.p.settings.values["grid"] = "3";
    h.firstRun(25, 30);
    h.app->hidePerson("id4");
    h.settle();
    h.loadPhotos();
    h.app->hidePerson("id7");
    h.settle();
    h.loadPhotos();

    h.app->click("moreButton");
    h.settle();
    h.app->click("hiddenButton");
    h.settle();
    EXPECT_TRUE(h.p.screen.isVisible("hiddenGroup"));
    ASSERT_EQ(h.p.screen.lines["hiddenList"].size(), 2u);
    EXPECT_EQ(h.p.screen.lines["hiddenList"][0].id, "id4");
    EXPECT_EQ(h.p.screen.lines["hiddenList"][1].text, "Show Person 7");

    h.app->showPerson("id4");
    h.settle();
    h.loadPhotos();
    ASSERT_EQ(h.p.screen.lines["hiddenList"].size(), 1u);
    EXPECT_EQ(h.p.screen.lines["hiddenList"][0].id, "id7");
    std::vector<int> shown = range(0, 26);
    shown.erase(shown.begin() + 7);
    expectComposed(h, 3, shown);

    h.app->showPerson("id7");
    h.settle();
    h.loadPhotos();
    expectComposed(h, 3, range(0, 25));
    EXPECT_TRUE(h.p.screen.lines["hiddenList"].empty());
    EXPECT_EQ(h.p.screen.textOf("hiddenNote"),
              "No one is hidden. To leave someone out, right-click or long-press their photo.");
    EXPECT_FALSE(h.p.settings.flushed.contains("hidden"));

    h.app->click("hiddenClose");
    EXPECT_FALSE(h.p.screen.isVisible("hiddenGroup"));
}

TEST(HiddenPeople, HidingIsRefusedWhileARunIsBusyOrForSomeoneNotShown)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("access-1", "refresh-1"));
    h.replyLast(200, peopleJson(12));
    h.loadPhotos(3);
    h.app->hidePerson("id5");  // downloading
    h.loadPhotos();
    ASSERT_TRUE(h.state().imageReady);
    h.app->hidePerson("id11");  // beyond the 10 the collage shows: not on screen, not hidden
    h.app->hidePerson("nobody");
    EXPECT_FALSE(h.p.settings.values.contains("hidden"));
    expectComposed(h, 1, range(0, 10));
    EXPECT_EQ(h.calls.size(), 1u);
}

TEST(HiddenPeople, EachAccountKeepsItsOwnSet)
{
    core::AppConfig provider = testConfig();
    provider.signInEntry.clear();
    EXPECT_EQ(core::hiddenPeopleKey(testConfig()), "hidden");
    EXPECT_EQ(core::hiddenPeopleKey(provider), "hidden " + provider.TOKEN_URL + " " + provider.APP_ID);
    core::AppConfig other = provider;
    other.APP_ID = "another-client";
    EXPECT_NE(core::hiddenPeopleKey(other), core::hiddenPeopleKey(provider));

    Harness h(provider);
    h.p.settings.values["hidden"] = R"([{"id":"id0"}])";  // the embedded service's account
    h.firstRun(10, 10);
    expectComposed(h, 1, range(0, 10));
}

TEST(HiddenPeople, TheStoredValueReadsWhatItCanAndNoMore)
{
    const struct {
        const char* text;
        std::vector<core::HiddenPerson> people;
    } cases[] = {
        {"", {}},
        {"not json", {}},
        {R"({"id":"a"})", {}},
        {R"([1, "a", null, {"name":"x"}])", {}},
        {R"([{"id":""},{"id":"has space"},{"id":7}])", {}},
        {R"([{"id":"a","name":"Ada"},{"id":"a","name":"Again"},{"id":"b","name":3}])", {{"a", "Ada"}, {"b", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::readHiddenPeople(c.text), c.people);
    }
    const std::vector<core::HiddenPerson> people{{"1\"2", "Zoë \"Z\""}, {"b", ""}};
    EXPECT_EQ(core::readHiddenPeople(core::hiddenPeopleText(people)), people);
}

TEST(CollageTiles, EveryPlaceIsNamedByItsPlaceAndPersonOrSaysWhatItIs)
{
    Harness h;
    h.launch();
    h.app->listPressed(10);
    h.run();
    h.consent();
    h.replyLast(200, tokenJson("access-1", "refresh-1"));
    h.replyLast(200, peopleJson(7));
    h.loadPhotos(1000, {2});
    ASSERT_TRUE(h.state().imageReady);

    const std::vector<platform::Tile>& tiles = h.p.screen.tiles["theImage"];
    ASSERT_EQ(tiles.size(), 10u);
    EXPECT_EQ(tiles[0].label, "1. Person 0");
    EXPECT_EQ(tiles[0].action, "Hide Person 0");
    EXPECT_EQ(tiles[0].id, "id0");
    EXPECT_EQ(tiles[2].kind, platform::Tile::Kind::Failed);
    EXPECT_EQ(tiles[2].label, "3. Person 2 (photo could not be loaded)");
    EXPECT_EQ(tiles[6].kind, platform::Tile::Kind::Person);
    EXPECT_EQ(tiles[7].kind, platform::Tile::Kind::Empty);
    EXPECT_EQ(tiles[7].label, "8. Empty place");
    EXPECT_TRUE(tiles[7].action.empty());
    // The first place sits right below the header band, each inside the canvas.
    EXPECT_EQ(tiles[0].y, static_cast<int>(*h.state().headerSize) + collage::slotOrigin(1, 0).y);
    const collage::Image& canvas = h.state().shownCollage;
    for (const platform::Tile& tile : tiles) {
        EXPECT_LE(tile.x + tile.side, canvas.width());
        EXPECT_LE(tile.y + tile.side, canvas.height());
    }

    // A cleared view has no places.
    h.app->press("signButton");
    h.app->click("signButton");
    h.run();
    EXPECT_TRUE(h.p.screen.tiles["theImage"].empty());
}

}  // namespace
}  // namespace vantor::testing
