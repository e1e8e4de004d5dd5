#pragma once
// The rating prompt of a desktop: the screen shows it as a dialog with the
// title, the message and the three choices in order. "Rate now" opens the store
// page (offered only when the configuration names one); "never" is remembered
// in the settings store, and the prompt is not shown again.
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
    Q_PROPERTY(bool canRate READ canRate CONSTANT)

public:
    // The settings key under which "never ask again" is kept.
    static constexpr const char* kNeverKey = "ratingNever";

    // `storeUrl`: the app's store page; empty: no "rate now" choice.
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
    bool canRate() const { return !storeUrl_.empty(); }
    bool autoPrompt() const { return autoPrompt_; }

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
