#pragma once
// Where the faces are in a folder's photos, so that a portrait's square is centred on the face.
// The detector (OpenCV's frontal-face cascade) lives in a plugin, loaded on first use: the demo
// people, and a program that never reads a folder, never load OpenCV.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "imaging/Imaging.h"

namespace vantor::service {

// A rectangle of a picture, in its pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class FaceFinder {
public:
    // The detector, or null with `why` telling the reason (no plugin, no cascade file).
    static std::shared_ptr<FaceFinder> load(std::string* why);
    ~FaceFinder();
    FaceFinder(const FaceFinder&) = delete;
    FaceFinder& operator=(const FaceFinder&) = delete;

    // The largest face of `image`, if any. Safe to call from several threads: each uses a
    // detector of its own (a cascade is not shared between threads), up to four at once.
    std::optional<Box> largestFace(const RgbImage& image) const;

private:
    struct Plugin;
    explicit FaceFinder(std::unique_ptr<Plugin> plugin);
    void* takeDetector() const;
    void giveBack(void* detector) const;
    std::unique_ptr<Plugin> plugin_;
    mutable std::mutex mutex_;
    mutable std::condition_variable returned_;
};

// The square of `width` x `height` that a portrait of the face `face` shows: centred a little
// above the face's centre (the detector's box runs from the brows to the chin, the hair is above
// it), with a side of 2.8 faces so the head and some shoulder fit, kept inside
// the picture and never larger than its short side. Without a face: the centred square.
Square portraitSquare(int width, int height, const std::optional<Box>& face);

}  // namespace vantor::service
