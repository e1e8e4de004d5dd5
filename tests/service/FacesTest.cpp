// Portraits framed on the face: the square a face asks for, and the detector on a real photo.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "imaging/Faces.h"
#include "Harness.h"
#include "imaging/Imaging.h"
#include "people/People.h"

namespace vantor::service::test {
namespace {

// Checks how a portrait is cropped: first the square computed from a picture's size and an
// optional face box, then the detector on a real photo, then the photo served for a folder of
// people. The last check compares the served photo with two reference crops made here, by mean
// pixel difference, so it does not depend on exact bytes. The tests that need the detector share a
// fixture that loads it first and skips them when it cannot be loaded.
const std::filesystem::path kPortrait = std::filesystem::path(VANTOR_SERVICE_TEST_DATA) / "astronaut-portrait.jpg";
// Where the fixture's face is (see data/README.md).
constexpr Box kFaceTruth{29, 69, 91, 91};

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Faces, TheSquareHoldsTheHeadWithAMarginInsideThePicture)
{
    struct Case {
        const char* what;
        int width, height;
        std::optional<Box> face;
        Square expected;
    };
    // With a face, the side is 2.8 times the face, capped at the short side, and the square is
    // centred a tenth of the face's height above the face's centre. Box{450, 450, 100, 100} gives
    // side 280, x = 500 - 140 = 360 and y = 500 - 10 - 140 = 350. The square is then pushed
    // inside: for the 60-pixel face x would be 646 but stops at 800 - 168 = 632.
    const Case cases[] = {
        {"no face: the centre", 300, 500, std::nullopt, {0, 100, 300}},
        {"no face, wide", 500, 300, std::nullopt, {100, 0, 300}},
        {"a small face in the middle", 1000, 1000, Box{450, 450, 100, 100}, {360, 350, 280}},
        {"near the top-left corner: pushed inside", 400, 800, Box{10, 5, 80, 80}, {0, 0, 224}},
        {"near the bottom-right corner", 800, 600, Box{700, 520, 60, 60}, {632, 432, 168}},
        {"a face too big for 2.8 times: the short side", 600, 900, Box{100, 300, 400, 400}, {0, 160, 600}},
        {"an empty box counts as none", 300, 500, Box{10, 10, 0, 0}, {0, 100, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Square s = portraitSquare(c.width, c.height, c.face);
        EXPECT_EQ(s.x, c.expected.x);
        EXPECT_EQ(s.y, c.expected.y);
        EXPECT_EQ(s.side, c.expected.side);
    }
}

// Both pictures must have the same size, since the loop is bounded by the first alone, and must
// not be empty, as the sum is divided by the number of values.
double meanDifference(const RgbImage& a, const RgbImage& b)
{
    double sum = 0;
    // The 8-bit values become int before the subtraction, so 10 - 20 gives -10 and does not wrap.
    for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
    return sum / static_cast<double>(a.pixels.size());
}

class DetectedFaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        faces = FaceFinder::load(&why);
        // A skip in SetUp keeps the test body from running, so the bodies use the finder without a
        // null check.
        if (!faces) GTEST_SKIP() << "no face detector in this build: " << why;
    }
    std::shared_ptr<FaceFinder> faces;
};

TEST_F(DetectedFaces, TheDetectorFindsTheFaceOfARealPhoto)
{
    const auto image = decodeImage(readAll(kPortrait));
    ASSERT_TRUE(image);
    const auto face = faces->largestFace(*image);
    ASSERT_TRUE(face);
    // The centre must fall within the true box, x 29 to 120 and y 69 to 160. The width only has to
    // be 46 to 181, because 91 / 2 is 45 in integers.
    const int cx = face->x + face->width / 2, cy = face->y + face->height / 2;
    EXPECT_GE(cx, kFaceTruth.x);
    EXPECT_LE(cx, kFaceTruth.x + kFaceTruth.width);
    EXPECT_GE(cy, kFaceTruth.y);
    EXPECT_LE(cy, kFaceTruth.y + kFaceTruth.height);
    EXPECT_GT(face->width, kFaceTruth.width / 2);
    EXPECT_LT(face->width, kFaceTruth.width * 2);

    // A picture with no face in it, and one too small to look at.
    EXPECT_FALSE(faces->largestFace(RgbImage(400, 300)));
    EXPECT_FALSE(faces->largestFace(RgbImage(10, 10)));
}

// A portrait photo with the face in its top-left corner: the centre crop cuts the head in half,
// the folder's photo shows it.
TEST_F(DetectedFaces, AFolderPortraitIsFramedOnTheFace)
{
    TempDir dir;
    std::filesystem::copy_file(kPortrait, dir.path / "eileen.jpg");
    Options o;
    o.peopleDir = dir.path;
    Harness h(o);
    const auto feed = nlohmann::json::parse(h.people(h.signIn().accessToken)->body);
    const std::string url = feed.at("items").at(0).at("image").at("url");
    const auto reply = h.http().Get(
        url.substr(h.service().baseUrl().size(), url.find('?') - h.service().baseUrl().size()) + "?sz=100");
    ASSERT_EQ(reply->status, 200);
    const auto served = decodeImage(reply->body);
    ASSERT_TRUE(served);

    const auto source = decodeImage(readAll(kPortrait));
    ASSERT_TRUE(source);
    // The reference is cut with the known face box and not the detector's, so a wrong detection
    // cannot move both pictures together.
    const RgbImage onFace =
        resample(cropSquare(*source, portraitSquare(source->width, source->height, kFaceTruth)), 100, 100);
    const RgbImage atCentre = resample(cropCentreSquare(*source), 100, 100);
    // The detector's box may differ a little from the known one, so the served photo need only be
    // twice as close to the face crop as to the centre crop.
    EXPECT_GT(meanDifference(*served, atCentre), 2 * meanDifference(*served, onFace))
        << meanDifference(*served, atCentre) << " " << meanDifference(*served, onFace);

    // Without framing, the same photo is the centre crop.
    TempDir plain;
    std::filesystem::copy_file(kPortrait, plain.path / "eileen.jpg");
    const auto people = folderPeople(plain.path, {});
    ASSERT_EQ(people.size(), 1u);
    const auto kept = decodeImage(*people[0].picture);
    ASSERT_TRUE(kept);
    EXPECT_LT(meanDifference(resample(cropCentreSquare(*kept), 100, 100), atCentre), 4.0);
}

}  // namespace
}  // namespace vantor::service::test
