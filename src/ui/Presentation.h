#pragma once
// How the screen presents itself on this device: the size of one unit of the
// reference density, the splash picture that fits the screen, and what draws it.
#include <optional>
#include <string>
#include <string_view>

#include "collage/Assets.h"

namespace vantor::ui {

// The screen is laid out in units of the reference density, 320 dots per inch.
inline constexpr double kReferenceDensity = 320.0;

// Logical pixels per unit. On a phone or a tablet, the device's density over 320: a 480-dpi phone
// draws every unit 1.5 device pixels wide. A desktop monitor counts as the reference density
// itself: one unit is one device-independent pixel (Qt's device pixel ratio already doubles it on
// a high-density monitor), because a desktop is read from further away than a phone, and the
// 411-pixel collage is then shown pixel for pixel on an ordinary monitor.
// `physicalDpi` is the screen's physical density, `devicePixelRatio` Qt's ratio for it.
double unitFor(bool handheld, double physicalDpi, double devicePixelRatio);

// The splash picture for a screen of this size in device pixels: of the screen's orientation,
// the largest that fits the screen whole; if none fits, the smallest of that orientation.
// A square screen counts as portrait.
const collage::SplashImage& splashFor(int width, int height);

// Whether `driDir` (/dev/dri) offers a GPU render node this process may open. Without one, OpenGL
// is Mesa's software rasterizer: an LLVM compiler loaded into the app (about 50 MB resident) that
// starts slower and draws these flat pictures and texts no better than Qt Quick's own software
// renderer, which the screen then uses.
bool gpuRenderNodeIn(const std::string& driDir);

}  // namespace vantor::ui
