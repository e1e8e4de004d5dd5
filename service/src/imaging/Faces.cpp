#include "imaging/Faces.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include <vantor/service/Installation.h>

namespace vantor::service {

namespace {

// The side the detector looks at: enough for a face a twelfth of the picture across, and the
// cascade's time grows with the pixels.
constexpr int kDetectionSide = 640;

using OpenFn = void* (*)(const char*);
using LargestFn = int (*)(void*, const unsigned char*, int, int, int, int, int*);
using CloseFn = void (*)(void*);

// The plugin of the running program's own installation, as the app finds its other parts: an
// installed program (in <prefix>/bin or <prefix>/libexec/vantor) takes
// <prefix>/<libdir>/vantor/vantor-faces.so, a program of the build tree the built one, and
// any other none. An installed program never loads a build tree's.
std::filesystem::path pluginPath()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    if (const auto prefix = installPrefix(self, {VANTOR_INSTALL_BINDIR, VANTOR_INSTALL_LIBEXECDIR})) {
        return *prefix / VANTOR_FACES_PLUGIN_INSTALLED;
    }
#ifdef VANTOR_FACES_PLUGIN_BUILT
    if (inFolder(self, VANTOR_BUILD_TREE)) return VANTOR_FACES_PLUGIN_BUILT;
#endif
    return {};
}

}  // namespace

// The detectors that may run at once.
constexpr std::size_t kDetectors = 4;

struct FaceFinder::Plugin {
    void* library = nullptr;
    OpenFn open = nullptr;
    LargestFn largest = nullptr;
    CloseFn close = nullptr;
    std::vector<void*> idle;  // under the finder's mutex
    std::size_t made = 0;
    ~Plugin()
    {
        for (void* detector : idle) close(detector);
        // The library stays loaded: OpenCV's own threads may still be winding down.
    }
};

FaceFinder::FaceFinder(std::unique_ptr<Plugin> plugin) : plugin_(std::move(plugin)) {}
FaceFinder::~FaceFinder() = default;

std::shared_ptr<FaceFinder> FaceFinder::load(std::string* why)
{
    auto plugin = std::make_unique<Plugin>();
    const auto path = pluginPath();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        if (why) *why = "the face detector plugin is not installed";
        return nullptr;
    }
    plugin->library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin->library) {
        if (why) *why = ::dlerror();
        return nullptr;
    }
    plugin->open = reinterpret_cast<OpenFn>(::dlsym(plugin->library, "vantor_faces_open"));
    plugin->largest = reinterpret_cast<LargestFn>(::dlsym(plugin->library, "vantor_faces_largest"));
    plugin->close = reinterpret_cast<CloseFn>(::dlsym(plugin->library, "vantor_faces_close"));
    if (!plugin->open || !plugin->largest || !plugin->close) {
        if (why) *why = "the face detector plugin is not the one this program was built with";
        return nullptr;
    }
    void* first = plugin->open(VANTOR_FACE_CASCADE);
    if (!first) {
        if (why) *why = std::string("the face cascade ") + VANTOR_FACE_CASCADE + " cannot be read";
        return nullptr;
    }
    plugin->idle.push_back(first);
    plugin->made = 1;
    return std::shared_ptr<FaceFinder>(new FaceFinder(std::move(plugin)));
}

void* FaceFinder::takeDetector() const
{
    std::unique_lock lock(mutex_);
    if (plugin_->idle.empty() && plugin_->made < kDetectors) {
        ++plugin_->made;
        lock.unlock();
        // The cascade loaded once more (a few milliseconds); the first one read already.
        if (void* made = plugin_->open(VANTOR_FACE_CASCADE)) return made;
        lock.lock();
        --plugin_->made;
    }
    returned_.wait(lock, [this] { return !plugin_->idle.empty(); });
    void* detector = plugin_->idle.back();
    plugin_->idle.pop_back();
    return detector;
}

void FaceFinder::giveBack(void* detector) const
{
    {
        std::lock_guard lock(mutex_);
        plugin_->idle.push_back(detector);
    }
    returned_.notify_one();
}

std::optional<Box> FaceFinder::largestFace(const RgbImage& image) const
{
    if (image.width <= 0 || image.height <= 0) return std::nullopt;
    // A grey picture of at most kDetectionSide on its long side, each pixel the mean of a block.
    const int step = std::max(1, (std::max(image.width, image.height) + kDetectionSide - 1) / kDetectionSide);
    const int w = image.width / step, h = image.height / step;
    if (w < 24 || h < 24) return std::nullopt;  // smaller than the cascade's window
    std::vector<unsigned char> grey(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned sum = 0;
            for (int dy = 0; dy < step; ++dy) {
                const std::uint8_t* p = image.at(x * step, y * step + dy);
                for (int dx = 0; dx < step; ++dx, p += 3) sum += 77u * p[0] + 150u * p[1] + 29u * p[2];
            }
            grey[static_cast<std::size_t>(y) * w + x] = static_cast<unsigned char>(sum / (256u * step * step));
        }
    }
    int box[4] = {};
    const int minSide = std::max(24, std::min(w, h) / 12);
    void* detector = takeDetector();
    const bool found = plugin_->largest(detector, grey.data(), w, h, w, minSide, box) == 1;
    giveBack(detector);
    if (!found) return std::nullopt;
    return Box{box[0] * step, box[1] * step, box[2] * step, box[3] * step};
}

Square portraitSquare(int width, int height, const std::optional<Box>& face)
{
    const int shortSide = std::min(width, height);
    if (!face || face->width <= 0 || face->height <= 0)
        return {(width - shortSide) / 2, (height - shortSide) / 2, shortSide};
    const int side = std::min(shortSide, static_cast<int>(std::lround(2.8 * std::max(face->width, face->height))));
    const double centreX = face->x + face->width / 2.0;
    const double centreY = face->y + face->height * 0.4;  // a little above the middle: the hair
    const int x = std::clamp(static_cast<int>(std::lround(centreX - side / 2.0)), 0, width - side);
    const int y = std::clamp(static_cast<int>(std::lround(centreY - side / 2.0)), 0, height - side);
    return {x, y, side};
}

}  // namespace vantor::service
