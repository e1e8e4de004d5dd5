#pragma once
// The rating prompt of a desktop: the screen shows it as a dialog with the
// title, the message and the three choices, always all three and in order.
// "Rate now" opens the store page the configuration names, otherwise the app's
// page in the desktop's software centre (its AppStream id). "Never" is
// remembered in the settings store and stops the prompts the app would show by
// itself; the user's own asking (the More menu's Rate) always shows it.
#include <QObject>
#include <QString>

#include "platform/Outputs.h"
#include "platform/Stores.h"

namespace vantor::qt {

class QtRatingPrompt final : public QObject, public platform::RatingPrompt {
    Q_OBJECT
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString rateText READ rateText NOTIFY changed)
    Q_PROPERTY(QString laterText READ laterText NOTIFY changed)
    Q_PROPERTY(QString neverText READ neverText NOTIFY changed)

public:
    // The settings key under which "never ask again" is kept.
    static constexpr const char* kNeverKey = "ratingNever";

    // The app's page in the desktop's software centre, which "rate now" opens without a store page.
    static constexpr const char* kSoftwareCentrePage = "appstream:org.vantorplus.Vantor";

    // `storeUrl`: the app's store page; empty: kSoftwareCentrePage.
    QtRatingPrompt(platform::SettingsStore& settings, platform::Browser& browser, std::string storeUrl,
                   QObject* parent = nullptr);

    bool isOffered() const override { return true; }
    bool create(const std::string& id, const platform::RatingTexts& texts) override;
    void setAutoPrompt(bool enabled) override { autoPrompt_ = enabled; }
    void show(const platform::RatingTexts& texts) override;

    bool isOpen() const { return open_; }
    QString title() const { return QString::fromStdString(texts_.title); }
    QString message() const { return QString::fromStdString(texts_.message); }
    QString rateText() const { return QString::fromStdString(texts_.rate); }
    QString laterText() const { return QString::fromStdString(texts_.later); }
    QString neverText() const { return QString::fromStdString(texts_.never); }
    bool autoPrompt() const { return autoPrompt_; }
    // Whether the app may prompt by itself: automatic prompting on, and the user never said never.
    bool promptsByItself() const { return autoPrompt_ && !settings_.read(kNeverKey); }
    // Where "rate now" goes.
    const std::string& ratePage() const { return storeUrl_; }

    Q_INVOKABLE void rateNow();
    Q_INVOKABLE void later();
    Q_INVOKABLE void never();

signals:
    void changed();

private:
    void setOpen(bool open);

    platform::SettingsStore& settings_;
    platform::Browser& browser_;
    std::string storeUrl_;
    platform::RatingTexts texts_;
    bool autoPrompt_ = true;
    bool open_ = false;
};

}  // namespace vantor::qt
