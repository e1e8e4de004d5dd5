/*
 * Holds the prompt's texts and open state and announces a change of either through changed, which
 * the properties notify with. Each choice closes the dialog before it does anything else.
 */
#include "qt/QtRatingPrompt.h"

namespace vantor::qt {

QtRatingPrompt::QtRatingPrompt(platform::SettingsStore& settings, platform::Browser& browser, std::string storeUrl,
                               QObject* parent)
    : QObject(parent),
      settings_(settings),
      browser_(browser),
      storeUrl_(storeUrl.empty() ? std::string(kSoftwareCentrePage) : std::move(storeUrl))
{
}

// Stores the texts without opening the dialog; the id is not used.
bool QtRatingPrompt::create(const std::string&, const platform::RatingTexts& texts)
{
    texts_ = texts;
    emit changed();
    return true;
}

void QtRatingPrompt::show(const platform::RatingTexts& texts)
{
    // Shown only when asked for (automatic prompting is off): "never" does not refuse the user.
    texts_ = texts;
    emit changed();
    setOpen(true);
}

void QtRatingPrompt::setOpen(bool open)
{
    // Closing a closed prompt emits nothing.
    if (open == open_) return;
    open_ = open;
    emit changed();
}

void QtRatingPrompt::rateNow()
{
    setOpen(false);
    browser_.open(storeUrl_);
}

void QtRatingPrompt::later()
{
    setOpen(false);
}

void QtRatingPrompt::never()
{
    setOpen(false);
    settings_.write(kNeverKey, "1");
    // Flushed at once, so the refusal need not wait for a later save.
    settings_.flush();
}

}  // namespace vantor::qt
