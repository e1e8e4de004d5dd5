// The folder mode: one person per picture, names and order from people.json or people.csv.
#include <gtest/gtest.h>

#include <png.h>

#include <fstream>

#include "Harness.h"
#include "Imaging.h"

namespace vantor::service::test {
namespace {

RgbImage filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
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

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A wide JPEG, blue at the sides and red in its centre square; a small green PNG; a broken file.
struct Fixture {
    TempDir dir;
    Fixture() {
        RgbImage wide = filled(300, 100, 0, 0, 255);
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
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = 40;
        png.height = 40;
        png.format = PNG_FORMAT_RGB;
        EXPECT_TRUE(png_image_write_to_file(&png, (dir.path / "a-grace.png").c_str(), 0, green.pixels.data(), 0, nullptr));
        writeFile(dir.path / "broken.jpg", "\xFF\xD8\xFF this is not really a JPEG");
        writeFile(dir.path / "notes.txt", "not a picture");
    }
};

struct Listed {
    std::vector<std::string> names;
    std::vector<std::string> urls;
};

Listed listed(Harness& h) {
    const auto f = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    Listed out;
    for (const auto& p : f.at("items")) {
        out.names.push_back(p.at("displayName"));
        const std::string url = p.at("image").at("url");
        out.urls.push_back(url.substr(h.service().baseUrl().size(), url.find('?') - h.service().baseUrl().size()));
    }
    return out;
}

bool warned(Harness& h, const std::string& about) {
    for (const auto& line : h.logLines()) {
        if (line.rfind("warning: ", 0) == 0 && line.find(about) != std::string::npos) return true;
    }
    return false;
}

TEST(Folder, PeopleJsonNamesAndOrdersThemAndTheRestFollow) {
    Fixture fx;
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

TEST(Folder, PeopleCsvNamesAndOrdersThem) {
    Fixture fx;
    writeFile(fx.dir.path / "people.csv", "file,name\r\na-grace.png,\"Hopper, Grace\"\r\n");
    Options o;
    o.peopleDir = fx.dir.path;
    Harness h(o);
    EXPECT_EQ(listed(h).names, (std::vector<std::string>{"Hopper, Grace", "b ada lovelace"}));
}

TEST(Folder, WithoutAPeopleFileTheSortedFileNamesDecide) {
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
    for (const Case c : {Case{0, 200, 0, 200, 0}, Case{0, 38, 0, 200, 0}, Case{1, 75, 255, 0, 0}, Case{1, 98, 255, 0, 0}}) {
        SCOPED_TRACE(c.size);
        auto reply = h.http().Get(l.urls[c.person] + "?sz=" + std::to_string(c.size));
        ASSERT_EQ(reply->status, 200);
        const auto image = decodeImage(reply->body);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.size);
        EXPECT_EQ(image->height, c.size);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.size / 2, c.size / 2}, std::pair{c.size - 1, c.size - 1}}) {
            const std::uint8_t* p = image->at(x, y);
            EXPECT_NEAR(p[0], c.r, 24);
            EXPECT_NEAR(p[1], c.g, 24);
            EXPECT_NEAR(p[2], c.b, 24);
        }
    }
}

TEST(Folder, AFolderWithoutPicturesOrNoFolderStopsTheStart) {
    TempDir empty;
    writeFile(empty.path / "broken.png", "\x89PNG\r\n\x1a\n garbage");
    for (const auto& dir : {empty.path, empty.path / "absent"}) {
        Options o;
        o.peopleDir = dir;
        Service s(o);
        EXPECT_THROW(s.start(), std::runtime_error) << dir;
    }
}

TEST(Folder, AMalformedPeopleFileStopsTheStart) {
    Fixture fx;
    writeFile(fx.dir.path / "people.json", R"({"file": "a-grace.png"})");
    Options o;
    o.peopleDir = fx.dir.path;
    Service s(o);
    EXPECT_THROW(s.start(), std::runtime_error);
}

}  // namespace
}  // namespace vantor::service::test
