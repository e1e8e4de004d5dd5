// The folder mode: one person per picture, names and order from people.json or people.csv.
#include <gtest/gtest.h>

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "Harness.h"
#include "imaging/Imaging.h"
#include "people/People.h"
#include "photos/Photos.h"

namespace vantor::service::test {
namespace {

// Builds folders of pictures, links and people files in temporary directories and checks whom the
// service then lists, in what order, under which names and with which photos. Files are written
// before the harness or service starts, because the folder is read at start-up; later changes show
// only after usePeople is called. What a single bad picture causes is looked up in the log as a
// warning, while an unusable folder or people file must throw. Photos are compared by colour at a
// few points, as JPEG does not keep exact values.
RgbImage filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    RgbImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return image;
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once. An existing file is replaced, and binary mode keeps line ends and zero bytes as
// given.
void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A wide JPEG, blue at the sides and red in its centre square; a small green PNG; a broken file.
struct Fixture {
    TempDir dir;
    // The names sort in the opposite order to that of writing, and use both a hyphen and an
    // underscore, which both become spaces in the names the tests expect.
    Fixture()
    {
        RgbImage wide = filled(300, 100, 0, 0, 255);
        // Red fills columns 100 to 199, which is just the centre square of a 300 x 100 picture:
        // (300 - 100) / 2 = 100.
        for (int y = 0; y < 100; ++y) {
            for (int x = 100; x < 200; ++x) {
                std::uint8_t* p = wide.at(x, y);
                p[0] = 255;
                p[1] = 0;
                p[2] = 0;
            }
        }
        writeFile(dir.path / "b_ada_lovelace.jpg", encodeJpeg(wide, 95));
        const RgbImage green = filled(40, 40, 0, 200, 0);
        // libpng needs the structure zeroed before its version is set. In the write call, the row
        // stride of 0 means rows without padding, which is how RgbImage's pixels are handed over.
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = 40;
        png.height = 40;
        png.format = PNG_FORMAT_RGB;
        EXPECT_TRUE(
            png_image_write_to_file(&png, (dir.path / "a-grace.png").c_str(), 0, green.pixels.data(), 0, nullptr));
        // The leading bytes are a JPEG signature, so the file passes for a picture until it is
        // decoded.
        writeFile(dir.path / "broken.jpg", "\xFF\xD8\xFF this is not really a JPEG");
        writeFile(dir.path / "notes.txt", "not a picture");
    }
};

// The two vectors run in parallel: names[i] and urls[i] belong to the same person. The urls are
// paths, without the service's base address and without the size query.
struct Listed {
    std::vector<std::string> names;
    std::vector<std::string> urls;
};

// Signs in anew and reads one page of the feed, so a long list is cut: of the 120 demo people it
// returns 100.
Listed listed(Harness& h)
{
    const auto f = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    Listed out;
    for (const auto& p : f.at("items")) {
        out.names.push_back(p.at("displayName"));
        const std::string url = p.at("image").at("url");
        // Cuts from the end of the base address up to the question mark, so that a test can add
        // its own size. The second argument of substr is a count, hence the subtraction.
        out.urls.push_back(url.substr(h.service().baseUrl().size(), url.find('?') - h.service().baseUrl().size()));
    }
    return out;
}

// The prefix and the text must be in the same line, so an ordinary log line that mentions the file
// does not count.
bool warned(Harness& h, const std::string& about)
{
    for (const auto& line : h.logLines()) {
        if (line.rfind("warning: ", 0) == 0 && line.find(about) != std::string::npos) return true;
    }
    return false;
}

TEST(Folder, PeopleJsonNamesAndOrdersThemAndTheRestFollow)
{
    Fixture fx;
    // Only the first entry can be served. The others name a file that is absent, one outside the
    // folder and one that does not decode; each must be skipped with a warning and not stop the
    // start. The PNG is not listed, so it follows with a name made from its file name.
    writeFile(fx.dir.path / "people.json",
              R"([{"file": "b_ada_lovelace.jpg", "name": "Ada Lovelace"},
                  {"file": "missing.jpg", "name": "Nobody"},
                  {"file": "../outside.jpg", "name": "Escape"},
                  {"file": "broken.jpg", "name": "Broken"}])");
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    EXPECT_EQ(listed(h).names, (std::vector<std::string>{"Ada Lovelace", "a grace"}));
    EXPECT_TRUE(warned(h, "missing.jpg"));
    EXPECT_TRUE(warned(h, "outside.jpg"));
    EXPECT_TRUE(warned(h, "broken.jpg"));
}

TEST(Folder, PeopleCsvNamesAndOrdersThem)
{
    Fixture fx;
    // Covers the parts of CSV that are easy to get wrong: a header row, CRLF line ends and a
    // quoted field with a comma inside.
    writeFile(fx.dir.path / "people.csv", "file,name\r\na-grace.png,\"Hopper, Grace\"\r\n");
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    EXPECT_EQ(listed(h).names, (std::vector<std::string>{"Hopper, Grace", "b ada lovelace"}));
}

TEST(Folder, WithoutAPeopleFileTheSortedFileNamesDecide)
{
    Fixture fx;
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    const Listed l = listed(h);
    EXPECT_EQ(l.names, (std::vector<std::string>{"a grace", "b ada lovelace"}));
    EXPECT_TRUE(warned(h, "broken.jpg"));

    // The photos: the PNG enlarged, the wide JPEG cropped to its red centre, both N x N.
    struct Case {
        std::size_t person;
        int size;
        std::uint8_t r, g, b;
    };
    // The 40-pixel PNG is asked for five times larger and slightly smaller, the 100-pixel-high
    // JPEG only smaller.
    for (const Case c :
         {Case{0, 200, 0, 200, 0}, Case{0, 38, 0, 200, 0}, Case{1, 75, 255, 0, 0}, Case{1, 98, 255, 0, 0}}) {
        SCOPED_TRACE(c.size);
        auto reply = h.http().Get(l.urls[c.person] + "?sz=" + std::to_string(c.size));
        ASSERT_EQ(reply->status, 200);
        const auto image = decodeImage(reply->body);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.size);
        EXPECT_EQ(image->height, c.size);
        // The corners matter most: a crop that is off centre, or a wide picture squeezed into a
        // square, would show blue there.
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{c.size / 2, c.size / 2}, std::pair{c.size - 1, c.size - 1}}) {
            const std::uint8_t* p = image->at(x, y);
            // 24 leaves room for JPEG loss and resampling, yet is far below the 255 between red
            // and blue.
            EXPECT_NEAR(p[0], c.r, 24);
            EXPECT_NEAR(p[1], c.g, 24);
            EXPECT_NEAR(p[2], c.b, 24);
        }
    }
}

TEST(Folder, AFolderWithoutPicturesOrNoFolderStopsTheStart)
{
    TempDir empty;
    writeFile(empty.path / "broken.png", "\x89PNG\r\n\x1a\n garbage");
    // The first folder exists but its only picture cannot be decoded, which counts the same as
    // having no picture; the second does not exist.
    for (const auto& dir : {empty.path, empty.path / "absent"}) {
        Options o;
        o.peopleDir = dir;
        Service s(o);
        EXPECT_THROW(s.start(), std::runtime_error) << dir;
    }
}

TEST(Folder, AMalformedPeopleFileStopsTheStart)
{
    Fixture fx;
    // Valid JSON, but an object where a list of entries is expected.
    writeFile(fx.dir.path / "people.json", R"({"file": "a-grace.png"})");
    Options o;
    o.peopleDir = fx.dir.path;
    Service s(o);
    EXPECT_THROW(s.start(), std::runtime_error);
}

// What may sit in a folder besides plain pictures: links, a CMYK JPEG, a huge file, a huge
// picture. Only what stays in the folder and shows right is served.
TEST(Folder, LinksOutCmykAndHugeFilesAreSkippedAtStartUp)
{
    Fixture fx;
    TempDir outside;
    // The picture itself is good, so only its place outside the folder can keep it from being
    // served.
    writeFile(outside.path / "elsewhere.jpg", encodeJpeg(filled(50, 50, 9, 9, 9)));
    std::filesystem::create_symlink(outside.path / "elsewhere.jpg", fx.dir.path / "c_link_out.jpg");
    // A link whose target stays inside is served as a person of its own, named after the link and
    // not the target.
    std::filesystem::create_symlink(fx.dir.path / "a-grace.png", fx.dir.path / "d_link_in.png");
    // A CMYK JPEG: libjpeg-turbo writes one from CMYK pixels.
    {
        std::vector<unsigned char> cmyk(32 * 32 * 4, 0);
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // Passing a null buffer and size 0 lets TurboJPEG allocate the output, which is why tjFree
        // must release it after the bytes are copied into a string.
        ASSERT_EQ(tjCompress2(tj, cmyk.data(), 32, 32 * 4, 32, TJPF_CMYK, &out, &size, TJSAMP_444, 90, 0), 0);
        writeFile(fx.dir.path / "e_cmyk.jpg", std::string(reinterpret_cast<char*>(out), size));
        tjFree(out);
        tjDestroy(tj);
    }
    // A 65 MiB file (sparse): a real picture at its start, then nothing.
    writeFile(fx.dir.path / "f_huge_file.jpg", encodeJpeg(filled(50, 50, 9, 9, 9)));
    // Growing the file leaves its first bytes as they were, so the picture is still there and the
    // size is what rules the file out.
    std::filesystem::resize_file(fx.dir.path / "f_huge_file.jpg", 65u << 20);
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    EXPECT_EQ(listed(h).names, (std::vector<std::string>{"a grace", "b ada lovelace", "d link in"}));
    EXPECT_TRUE(warned(h, "c_link_out.jpg"));
    EXPECT_TRUE(warned(h, "e_cmyk.jpg"));
    EXPECT_TRUE(warned(h, "f_huge_file.jpg"));

    // A people file that is a link out of the folder stops the start.
    std::filesystem::create_symlink(outside.path / "people.json", fx.dir.path / "people.json");
    // The target is a valid, empty list, so the contents give no reason to refuse it; the link
    // leading out of the folder does.
    writeFile(outside.path / "people.json", "[]");
    Service s(o);
    EXPECT_THROW(s.start(), std::runtime_error);
}

// The folder is read again whenever it is asked for: what changed shows, what did not stays as
// it was served, and a folder that became unusable leaves the people served so far.
TEST(Folder, UsePeopleReadsTheFolderAgain)
{
    Fixture fx;
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    const Listed first = listed(h);
    ASSERT_EQ(first.names, (std::vector<std::string>{"a grace", "b ada lovelace"}));
    // The reference for every later step: this person's address and photo bytes must stay the same
    // while the folder changes around them.
    const auto firstPhoto = h.http().Get(first.urls[1] + "?sz=64");
    ASSERT_EQ(firstPhoto->status, 200);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> names;
        // What usePeople must return for the step: whether the people differ from those served
        // before.
        bool changed = true;
    };
    // The steps build on each other and must run in this order. The rename moves the PNG from
    // first to last in the sorted list, the people file then puts c_alan.jpg in front, and the
    // last step repeats the third one's names with nothing changed.
    const std::vector<Step> steps{
        {"a picture added",
         [&] { writeFile(fx.dir.path / "c_alan.jpg", encodeJpeg(filled(60, 60, 0, 0, 200))); },
         {"a grace", "b ada lovelace", "c alan"}},
        {"a picture renamed",
         [&] { std::filesystem::rename(fx.dir.path / "a-grace.png", fx.dir.path / "d-grace-hopper.png"); },
         {"b ada lovelace", "c alan", "d grace hopper"}},
        {"a people file written",
         [&] { writeFile(fx.dir.path / "people.json", R"([{"file": "c_alan.jpg", "name": "Alan Turing"}])"); },
         {"Alan Turing", "b ada lovelace", "d grace hopper"}},
        {"nothing changed", [] {}, {"Alan Turing", "b ada lovelace", "d grace hopper"}, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(h.service().usePeople(fx.dir.path), step.changed);
        const Listed now = listed(h);
        EXPECT_EQ(now.names, step.names);
        EXPECT_EQ(h.service().peopleFolder(), fx.dir.path);
        // Ada's photo is the same one throughout, under the same address.
        const auto ada = std::find(now.names.begin(), now.names.end(), "b ada lovelace") - now.names.begin();
        // A name that is not found gives an index equal to the size, so this stops the test before
        // the list is read past its end.
        ASSERT_LT(static_cast<std::size_t>(ada), now.urls.size());
        EXPECT_EQ(now.urls[static_cast<std::size_t>(ada)], first.urls[1]);
        const auto photo = h.http().Get(now.urls[static_cast<std::size_t>(ada)] + "?sz=64");
        ASSERT_EQ(photo->status, 200);
        EXPECT_EQ(photo->body, firstPhoto->body);
    }

    // Unusable: a malformed people file, then no folder at all. The last people stay served.
    writeFile(fx.dir.path / "people.json", "[{");
    EXPECT_THROW(h.service().usePeople(fx.dir.path), std::runtime_error);
    EXPECT_THROW(h.service().usePeople(fx.dir.path / "absent"), std::runtime_error);
    // Both failed calls must leave the list as the last good step made it, with no half-read
    // folder in between.
    EXPECT_EQ(listed(h).names, steps.back().names);

    // Back to the demo people, and to the folder again.
    EXPECT_TRUE(h.service().usePeople({}));
    // The demo people are already in use, so the second call has nothing to change.
    EXPECT_FALSE(h.service().usePeople({}));
    EXPECT_EQ(listed(h).names.size(), 100u);  // the feed's first page of the 120
    EXPECT_EQ(h.service().peopleCount(), 120u);
    EXPECT_TRUE(h.service().peopleFolder().empty());
    // The malformed file written above is still there and would make the next call throw. Without
    // it the name from the people file is gone too, and Alan Turing is c alan again.
    std::filesystem::remove(fx.dir.path / "people.json");
    h.service().usePeople(fx.dir.path);
    EXPECT_EQ(listed(h).names, (std::vector<std::string>{"b ada lovelace", "c alan", "d grace hopper"}));
}

TEST(Folder, ABigPictureIsKeptAtTheLargestPhotoSize)
{
    TempDir dir;
    // 3000 x 2000: a white centre square between black sides.
    RgbImage big = filled(3000, 2000, 0, 0, 0);
    for (int y = 0; y < 2000; ++y) {
        // Columns 500 to 2499 are the centre square, as (3000 - 2000) / 2 = 500. Each pixel takes
        // three bytes, one for each colour.
        for (int x = 500; x < 2500; ++x) std::fill_n(big.at(x, y), 3, static_cast<std::uint8_t>(255));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 3000;
    png.height = 2000;
    png.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&png, (dir.path / "big.png").c_str(), 0, big.pixels.data(), 0, nullptr));
    const auto people = folderPeople(dir.path, {});
    ASSERT_EQ(people.size(), 1u);
    ASSERT_TRUE(people[0].picture);
    const auto kept = decodeImage(*people[0].picture);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->width, kMaxPhotoSide);
    EXPECT_EQ(kept->height, kMaxPhotoSide);
    // A picture of two flat colours makes a small PNG, so the kept copy may exceed it by up to 1
    // MiB; the bound rules out keeping the raw pixels, which take 18 MB.
    EXPECT_LT(people[0].picture->size(), std::filesystem::file_size(dir.path / "big.png") + (1u << 20));

    Options o;
    o.peopleDir = dir.path;
    Harness h(o);
    for (int size : {38, 200, 1024}) {
        SCOPED_TRACE(size);
        auto reply = h.http().Get(listed(h).urls[0] + "?sz=" + std::to_string(size));
        ASSERT_EQ(reply->status, 200);
        const auto image = decodeImage(reply->body);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, size);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{size / 2, size / 2}, std::pair{size - 1, size - 1}}) {
            // One channel is enough in a black and white picture. A black side left in the crop
            // would pull a corner towards 0, while 230 allows for JPEG loss.
            EXPECT_GE(image->at(x, y)[0], 230) << "the white centre square, all of it";
        }
    }
}

}  // namespace
}  // namespace vantor::service::test
