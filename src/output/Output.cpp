#include "output/Output.h"

#include "core/Controls.h"
#include "output/ShareText.h"

namespace vantor::output {
namespace {

const platform::RatingTexts kRatingAtStart{"Rate This App", "If you like this app, please rate it!", "Rate Now",
                                           "Ask Me Later", "Don't ask again"};
const platform::RatingTexts kRatingAsked{"Rate Vantor+", "Please give us 5 stars if you like the app! It helps a lot!",
                                         "Rate Now", "Later", "Don't Ask. Ever."};
constexpr int kShareWidth = 800;  // passed through to the share sheet
constexpr int kShareHeight = 800;

}  // namespace

void Output::createComponents()
{
    platform::Platform& p = c_.platform;
    // create is called only for a part that is offered, and the flag stays false if either step
    // says no.
    shareSheet_ = p.shareSheet.isOffered() && p.shareSheet.create();
    rating_ = p.rating.isOffered() && p.rating.create("", kRatingAtStart);
}

void Output::switchAutoPromptOff()
{
    if (rating_) c_.platform.rating.setAutoPrompt(false);
}

void Output::saveButton_clickHandler()
{
    if (!c_.state.imageReady) {
        window_.show(core::Message::NothingToSave);
        return;
    }
    if (!c_.platform.gallery.supportsAddImage()) return;
    // "Photo Saved" only for a picture that is on disk; otherwise why not, and where.
    // The collage itself, at the scale chosen for saving and sharing (not the view's drawing of it).
    const platform::GallerySave saved = c_.platform.gallery.addImage(savedCollage_());
    switch (saved.outcome) {
    case platform::GallerySave::Outcome::Saved: window_.show(core::Message::PhotoSaved); return;
    case platform::GallerySave::Outcome::FolderUnusable:
        window_.show(core::Message::PhotoNotSaved, saved.folder);
        return;
    case platform::GallerySave::Outcome::DiskFull:
        window_.show(core::Message::PhotoNotSavedDiskFull, saved.folder);
        return;
    }
}

void Output::shareButton_clickHandler()
{
    if (!c_.state.imageReady) {
        window_.show(core::Message::NothingToShare);
        return;
    }
    openSharePanel_();
}

void Output::formatChosen(int n)
{
    const std::span<const ShareFormatRow> formats = shareFormats();
    if (n < 1 || n > static_cast<int>(formats.size())) return;
    for (int i = 1; i <= static_cast<int>(formats.size()); ++i)
        c_.platform.screen.setBackgroundColor(core::seriesRec(core::kTagSeries, i),
                                              i == n ? core::kHighlight : core::kPlain);
    core::AppState& s = c_.state;
    const ShareFormat format = formats[static_cast<std::size_t>(n - 1)].format;
    s.theMessage = shareText(format, s.maxPerson, s.myIDs, s.myList, sharedMakerUrl(c_.config.MAKER_URL));
    if (!shareSheet_ || !c_.platform.shareSheet.isAvailable()) return;
    platform::ShareRequest request;
    request.subject = shareSubject(s.maxPerson);
    request.message = *s.theMessage;
    request.isHtml = false;
    request.image = savedCollage_();
    request.width = kShareWidth;
    request.height = kShareHeight;
    c_.platform.shareSheet.share(request);
}

void Output::aboutButton_clickHandler()
{
    // Shown once the More menu has closed (its out-effect's end plays the window in).
    window_.setTexts(core::Message::About);
    c_.state.showTip = true;
}

void Output::rateButton_clickHandler()
{
    if (rating_) c_.platform.rating.show(kRatingAsked);
}

void Output::appButton_clickHandler()
{
    openPage(c_.config.MAKER_URL);
}

void Output::tipsButton_clickHandler()
{
    openPage(c_.config.TIPS_URL);
}

void Output::openPage(const std::string& url)
{
    // A page the configuration does not give (nor the installation) leaves the entry doing nothing.
    if (!url.empty()) c_.platform.browser.open(url);
}

}  // namespace vantor::output
