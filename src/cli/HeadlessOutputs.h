#pragma once
// The gallery, share sheet, rating prompt and browser of the command line.
#include <functional>
#include <string>

#include "platform/Outputs.h"

namespace vantor::cli {

// The command line has no photo gallery: saving does nothing (the collage goes to --out instead).
class NoGallery final : public platform::Gallery {
public:
    bool supportsAddImage() const override { return false; }
    platform::GallerySave addImage(const collage::Image&) override
    {
        return {platform::GallerySave::Outcome::FolderUnusable, {}};
    }
};

// Hands the share text, byte for byte, to a sink (a file or standard output).
class TextShareSheet final : public platform::ShareSheet {
public:
    explicit TextShareSheet(std::function<void(const platform::ShareRequest&)> sink) : sink_(std::move(sink)) {}
    bool isOffered() const override { return true; }
    bool create() override { return true; }
    bool isAvailable() const override { return true; }
    void share(const platform::ShareRequest& request) override { sink_(request); }

private:
    std::function<void(const platform::ShareRequest&)> sink_;
};

// There is no store to rate the app in from a terminal.
class NoRatingPrompt final : public platform::RatingPrompt {
public:
    bool isOffered() const override { return false; }
    bool create(const std::string&, const platform::RatingTexts&) override { return false; }
    void setAutoPrompt(bool) override {}
    void show(const platform::RatingTexts&) override {}
};

// Prints the address to open on standard output, for the user's own browser.
class PrintingBrowser final : public platform::Browser {
public:
    void open(const std::string& url) override;
};

}  // namespace vantor::cli
