#pragma once
// The screen's model: implements the logic's Screen port with one ControlState
// per named control, which QML binds to, and forwards every tap to the logic's
// generic entry points by control name. It holds no logic of its own.
#include <QAccessible>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include "platform/Screen.h"
#include "ui/ControlState.h"
#include "ui/ScreenLayout.h"
#include "ui/TextPacer.h"

namespace vantor::app {
class App;
}

namespace vantor::ui {

class CollageView;

class ScreenModel final : public QObject, public platform::Screen, public QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The screen model is made by the app's start-up")
    // Logical pixels per unit of the reference density (see Density.h).
    Q_PROPERTY(double unit READ unit CONSTANT)
    Q_PROPERTY(QImage collage READ collage NOTIFY collageChanged)
    Q_PROPERTY(QString collageDescription READ collageDescription NOTIFY collageChanged)
    Q_PROPERTY(QUrl splashSource READ splashSource CONSTANT)
    Q_PROPERTY(int splashMinimumMs READ splashMinimumMs CONSTANT)
    // The start-up stages have run: the splash may go once its time is up.
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    // A note of the screen's own, outside the logic's message window (empty: none).
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    // The places of the collage on screen, in collage pixels: each a map of place, x, y, side,
    // kind ("person", "failed", "empty"), id, label ("7. Ada Lovelace") and action ("Hide Ada Lovelace").
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    // The Hidden People panel's lines: each a map of id and text.
    Q_PROPERTY(QVariantList hiddenPeople READ hiddenPeople NOTIFY hiddenPeopleChanged)
    // Counts the preview pictures set so far: a binding on it asks preview() again.
    Q_PROPERTY(int previewRevision READ previewRevision NOTIFY previewsChanged)
    // The folder whose people the collages show; empty: the demo people.
    Q_PROPERTY(QString peopleFolder READ peopleFolder NOTIFY peopleFolderChanged)
    // A line under the collage that does not hide it (photos that could not be loaded).
    Q_PROPERTY(QString photosNote READ photosNote NOTIFY photosNoteChanged)
    // The window's last input was a key, not the pointer or a touch: the keyboard's focus ring
    // shows only then, so a click leaves none behind.
    Q_PROPERTY(bool keyboardInput READ keyboardInput NOTIFY keyboardInputChanged)
    // A screen reader or another assistive technology listens: the collage's places are then
    // items of their own, which it walks (a hundred items the pointer and the keys never need).
    Q_PROPERTY(bool assistiveTechnology READ assistiveTechnology NOTIFY assistiveTechnologyChanged)

public:
    struct Options {
        double unit = 1.0;
        QUrl splashSource;
        int splashMinimumMs = 2000;
        int preferredScale = 2;  // a saved or shared collage's scale until the user chooses one
    };
    explicit ScreenModel(Options options, QObject* parent = nullptr);
    ~ScreenModel() override;

    // The logic that receives the taps; null: taps are dropped (before start-up, after the end).
    void setApp(app::App* app);
    // Says what the collage on screen shows ("Collage of your Top 25"), asked on every new collage.
    void setDescribeCollage(std::function<QString()> describe) { describe_ = std::move(describe); }

    // ---- The people the collages show: the screen's own choice, beside the logic ----
    // Receives the folder the user chose ("People Folder…"), or "" for "Demo People".
    void setOnPeopleChosen(std::function<void(const QString& folder)> chosen) { peopleChosen_ = std::move(chosen); }
    // Asked at a list entry's press, before the logic sees it; false keeps the whole tap from
    // the logic (the people cannot be read, and the handler said so).
    void setBeforeList(std::function<bool()> beforeList) { beforeList_ = std::move(beforeList); }
    // Where the choice of "People Folder…" comes from: empty, the folder dialog of the screen
    // (folderDialogWanted); given, its answer (nullopt: cancelled), as a test chooses.
    void setFolderChooser(std::function<std::optional<QString>()> chooser) { chooser_ = std::move(chooser); }
    QString peopleFolder() const { return peopleFolder_; }
    void setPeopleFolder(const QString& folder);
    // The folder dialog's answer.
    Q_INVOKABLE void folderChosen(const QUrl& folder);

    // ---- For QML: the controls, and the events of the user ----
    Q_INVOKABLE vantor::ui::ControlState* control(const QString& name) const;
    // The entries of the panel `panel` ("styleGroup", "gridGroup", "tagGroup"), in order, each
    // {name, rec}: the model of the panel's repeater, from the tables of app/Choices.h.
    Q_INVOKABLE QVariantList entries(const QString& panel) const;
    Q_INVOKABLE void press(const QString& control);
    Q_INVOKABLE void release(const QString& control);
    Q_INVOKABLE void click(const QString& control);  // "" for empty space
    // The second tap of a double tap: its click, then the double click.
    Q_INVOKABLE void doubleClick(const QString& control);
    // A tap from the keyboard or a screen reader: press, release and click.
    Q_INVOKABLE void activate(const QString& control);
    // A tap on the message window's caption from the keyboard or a screen reader: a double tap
    // while it offers the cancel (setCancelOffered), a single tap otherwise.
    Q_INVOKABLE void tapCaption();
    // The logic's notice that the message window offers the cancel, or no longer does.
    void setCancelOffered(bool offered) { cancelOffered_ = offered; }
    // A tile's context action, and a line of the Hidden People panel: by profile identifier.
    // The preview picture of a panel's entry ("style3"); null when none was made, or once the
    // panel has gone (the logic makes its previews as it opens).
    Q_INVOKABLE QImage preview(const QString& entry) const { return previews_.value(entry); }
    int previewRevision() const { return previewRevision_; }
    Q_INVOKABLE void hidePerson(const QString& id);
    Q_INVOKABLE void showPerson(const QString& id);
    // `huh` changed size; its width in units of the reference density.
    Q_INVOKABLE void huhResized(double widthUnits, double heightUnits);
    // The collage view registers itself, so a capture draws what it draws.
    Q_INVOKABLE void attachCollageView(vantor::ui::CollageView* view);
    // The device pixels across which the view draws the collage (its width in the window times the
    // window's device pixel ratio): the logic composes the collage at the scale they need.
    Q_INVOKABLE void collageViewResized(double devicePixels);

    double unit() const { return options_.unit; }
    bool keyboardInput() const { return keyboardInput_; }
    bool assistiveTechnology() const { return assistiveTechnology_; }
    void accessibilityActiveChanged(bool active) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QImage collage() const { return collage_; }
    QString collageDescription() const { return description_; }
    QUrl splashSource() const { return options_.splashSource; }
    int splashMinimumMs() const { return options_.splashMinimumMs; }
    bool started() const { return started_; }
    QVariantList tiles() const { return tiles_; }
    QVariantList hiddenPeople() const { return hiddenPeople_; }
    void setStarted();
    QString notice() const { return notice_; }
    void setNotice(const QString& notice);
    Q_INVOKABLE void dismissNotice() { setNotice({}); }
    QString photosNote() const { return photosNote_; }
    void setPhotosNote(const QString& note);
    Q_INVOKABLE void dismissPhotosNote() { setPhotosNote({}); }
    // Shows a message in the message window without the logic (which could not start): a
    // configuration that cannot be used.
    void showProblem(const QString& header, const QString& text);

    // ---- platform::Screen ----
    void setText(std::string_view control, std::string_view text) override;
    void setTextColor(std::string_view control, std::string_view colour) override;
    void setBackgroundColor(std::string_view control, std::string_view colour) override;
    void setVisible(std::string_view control, bool visible) override;
    bool isVisible(std::string_view control) const override;
    void setOpacity(std::string_view control, double opacity) override;
    void setFontSize(std::string_view control, int size) override;
    void setImage(std::string_view control, const collage::Image& image) override;
    collage::Image capture(std::string_view control) override;
    platform::Size stageSize() const override;
    int preferredScale() const override { return options_.preferredScale; }
    void setTiles(std::string_view control, std::span<const platform::Tile> tiles) override;
    void setLines(std::string_view control, std::span<const platform::ListLine> lines) override;

signals:
    void collageChanged();
    void startedChanged();
    void noticeChanged();
    void tilesChanged();
    void keyboardInputChanged();
    void assistiveTechnologyChanged();
    void hiddenPeopleChanged();
    void previewsChanged();
    void peopleFolderChanged();
    // "People Folder…" was tapped: the screen opens its folder dialog at `current`.
    void folderDialogWanted(const QUrl& current);
    void photosNoteChanged();

private:
    ControlState* at(std::string_view name);
    static bool isListEntry(const QString& control);

    Options options_;
    QHash<QString, ControlState*> controls_;
    app::App* app_ = nullptr;
    int viewPixels_ = 0;  // the collage view's width in device pixels, told again to a new app
    bool keyboardInput_ = false;
    bool assistiveTechnology_ = false;
    void watchInput(QObject* window);
    std::function<QString()> describe_;
    QImage collage_;
    QString description_;
    QPointer<CollageView> view_;
    platform::Size stage_{411, 731};
    bool cancelOffered_ = false;
    bool started_ = false;
    QString notice_;
    QVariantList tiles_;
    TextPacer texts_;                          // the texts on screen follow the logic's at the display's pace
    QVariantList pendingTiles_;                // the places of a collage whose first frame is to come
    QMetaObject::Connection tilesAfterFrame_;  // to the window's next frame, while some are pending
    void showTiles(QVariantList tiles);
    QVariantList hiddenPeople_;
    QHash<QString, QImage> previews_;
    int previewRevision_ = 0;
    QString peopleFolder_;
    std::function<void(const QString&)> peopleChosen_;
    std::function<bool()> beforeList_;
    QString refused_;  // the list entry whose tap was refused at its press
    std::function<std::optional<QString>()> chooser_;
    QString photosNote_;
};

// A collage::Image seen as a QImage, sharing its pixels.
QImage toQImage(const collage::Image& image);

}  // namespace vantor::ui
