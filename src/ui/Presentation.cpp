/*
 * Chooses the unit size, the splash picture and whether a GPU can be used, each from its
 * arguments, the splash table or the file system, with no state kept between calls.
 */
#include "ui/Presentation.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace vantor::ui {

double unitFor(bool handheld, double physicalDpi, double devicePixelRatio)
{
    if (!handheld || physicalDpi <= 0 || devicePixelRatio <= 0) return 1.0;
    // A 480-dpi phone with ratio 3 gives 480 / 320 / 3 = 0.5 logical pixels.
    return physicalDpi / kReferenceDensity / devicePixelRatio;
}

const collage::SplashImage& splashFor(int width, int height)
{
    const bool portrait = height >= width;
    const collage::SplashImage* best = nullptr;      // the largest that fits
    const collage::SplashImage* smallest = nullptr;  // else the smallest
    for (const collage::SplashImage& image : collage::kSplashImages) {
        if ((image.height >= image.width) != portrait) continue;
        const long area = static_cast<long>(image.width) * image.height;
        if (image.width <= width && image.height <= height &&
            (!best || area > static_cast<long>(best->width) * best->height))
            best = &image;
        if (!smallest || area < static_cast<long>(smallest->width) * smallest->height) smallest = &image;
    }
    // The table must hold a picture of each orientation, or smallest is still null here.
    return best ? *best : *smallest;
}

bool gpuRenderNodeIn(const std::string& driDir)
{
    std::error_code error;
    // With the error code, a folder that cannot be opened yields an empty loop and so false.
    for (const auto& entry : std::filesystem::directory_iterator(driDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

}  // namespace vantor::ui
