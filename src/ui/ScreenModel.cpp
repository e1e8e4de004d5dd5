/*
 * Stands between the application logic and the QML screen. The logic's setters end in ControlState
 * objects, or in lists and pictures announced by change signals; the user's gestures travel the
 * other way, to app_. Without an app_ the gestures are dropped, while the setters go on working. A
 * tap must arrive as press, release, click, because press() decides whether the tap is refused and
 * the later two steps rely on that decision.
 */
#include "ui/ScreenModel.h"

#include <QEvent>
#include <QQuickWindow>
#include <array>
#include <cmath>
#include <utility>

#include "app/App.h"
#include "app/Choices.h"
#include "core/Controls.h"
#include "core/Messages.h"
#include "qt/QtImageLoader.h"
#include "ui/CollageView.h"
#include "ui/ScreenLayout.h"

namespace vantor::ui {
namespace {

QString qs(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string bytes(const QString& text)
{
    return text.toStdString();
}

}  // namespace

QImage toQImage(const collage::Image& image)
{
    if (image.isNull()) return {};
    // The copy of the handle keeps the pixels alive as long as the QImage uses them.
    auto* keep = new collage::Image(image);
    // The cleanup function runs when the last QImage sharing these pixels is gone, and deletes the
    // handle. Since the pixels are passed as const, QImage copies them before any change. The
    // stride counts four-byte pixels: 411 of them make 1644 bytes a line.
    return QImage(
        reinterpret_cast<const uchar*>(keep->row(0)), keep->width(), keep->height(),
        static_cast<qsizetype>(keep->stride()) * 4, keep->hasAlpha() ? QImage::Format_ARGB32 : QImage::Format_RGB32,
        [](void* held) { delete static_cast<collage::Image*>(held); }, keep);
}

ScreenModel::ScreenModel(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    for (const ControlDefault& d : controlDefaults()) {
        auto* state = new ControlState(qs(d.name), this);
        state->setText(qs(d.caption));
        // setText() changes only the held text, so the caption is put on screen here, without
        // waiting for the pacer.
        state->showText();
        state->setVisible(d.visible);
        state->setBackgroundColor(qs(d.background));
        controls_.insert(state->name(), state);
    }
    // The observer hears of changes only, so the state at the start is read separately.
    assistiveTechnology_ = QAccessible::isActive();
    QAccessible::installActivationObserver(this);
}

ScreenModel::~ScreenModel()
{
    // Qt keeps a plain pointer to the observer, which would dangle after this object is gone.
    QAccessible::removeActivationObserver(this);
}

void ScreenModel::accessibilityActiveChanged(bool active)
{
    if (active == assistiveTechnology_) return;
    assistiveTechnology_ = active;
    emit assistiveTechnologyChanged();
}

ControlState* ScreenModel::control(const QString& name) const
{
    // An unknown name gives null here, whereas at() would create a state for it.
    return controls_.value(name, nullptr);
}

QVariantList ScreenModel::entries(const QString& panel) const
{
    // Entries are numbered from 1 to the count of the series. A name that is no panel gives an
    // empty list, which setVisible() relies on.
    QVariantList out;
    for (const app::Series* series : app::allSeries()) {
        if (qs(series->panel) != panel) continue;
        for (int n = 1; n <= series->count(); ++n)
            out.push_back(QVariantMap{{"name", QString::fromStdString(core::seriesControl(series->prefix, n))},
                                      {"rec", QString::fromStdString(core::seriesRec(series->prefix, n))}});
    }
    return out;
}

ControlState* ScreenModel::at(std::string_view name)
{
    const QString key = qs(name);
    auto it = controls_.find(key);
    if (it != controls_.end()) return it.value();
    // A name the layout does not draw: kept all the same, so the logic reads back what it wrote.
    auto* state = new ControlState(key, this);
    controls_.insert(key, state);
    return state;
}

bool ScreenModel::isListEntry(const QString& control)
{
    for (const core::ListEntry& entry : core::listEntries()) {
        if (bytes(control) == entry.control) return true;
    }
    return false;
}

void ScreenModel::press(const QString& control)
{
    // A list entry's tap is asked about at its press: a refused one reaches the logic not at all
    // (no press feedback, no release, no click).
    refused_.clear();
    // The question is put only for list entries, and not at all when no callback is set. A refusal
    // is remembered by name until the click that ends the tap, or until the next press.
    if (beforeList_ && isListEntry(control) && !beforeList_()) {
        refused_ = control;
        return;
    }
    if (app_) app_->press(bytes(control));
}

void ScreenModel::release(const QString& control)
{
    // The refusal is kept here, as the click that follows must still recognise it.
    if (control == refused_) return;
    if (app_) app_->release(bytes(control));
}

void ScreenModel::click(const QString& control)
{
    // The screen's own entries of the More menu; the logic then sees a click on a control with no
    // handler of its own, to which its click rule still applies (the menu closes).
    if (control == QLatin1String(kPeopleFolderControl)) {
        // Without a chooser the answer comes later, through folderChosen(). With one it comes at
        // once, and no value means that the people stay as they are.
        if (!chooser_) {
            emit folderDialogWanted(peopleFolder_.isEmpty() ? QUrl() : QUrl::fromLocalFile(peopleFolder_));
        } else if (const auto chosen = chooser_(); chosen && peopleChosen_) {
            peopleChosen_(*chosen);
        }
    } else if (control == QLatin1String(kDemoPeopleControl)) {
        // The empty value asks for the demo people instead of a folder.
        if (peopleChosen_) peopleChosen_({});
    } else if (control == refused_) {
        refused_.clear();
        return;
    }
    if (app_) app_->click(bytes(control));
}

void ScreenModel::folderChosen(const QUrl& folder)
{
    if (folder.isLocalFile() && peopleChosen_) peopleChosen_(folder.toLocalFile());
}

void ScreenModel::setPeopleFolder(const QString& folder)
{
    if (folder == peopleFolder_) return;
    peopleFolder_ = folder;
    emit peopleFolderChanged();
}

void ScreenModel::doubleClick(const QString& control)
{
    if (!app_) return;
    app_->click(bytes(control));
    // The click runs the logic, which may lead to setApp(nullptr), so app_ is tested again before
    // the second call.
    if (app_) app_->doubleClick(bytes(control));
}

void ScreenModel::activate(const QString& control)
{
    // Running the whole sequence lets a list entry refused at the press be held back in the two
    // later steps as well.
    press(control);
    release(control);
    click(control);
}

void ScreenModel::tapCaption()
{
    // While a cancel is offered, a tap counts as the double click; otherwise it is a plain tap.
    if (cancelOffered_)
        doubleClick(QStringLiteral("tipWindow"));
    else
        activate(QStringLiteral("tipWindow"));
}

void ScreenModel::hidePerson(const QString& id)
{
    if (app_) app_->hidePerson(bytes(id));
}

void ScreenModel::showPerson(const QString& id)
{
    if (app_) app_->showPerson(bytes(id));
}

void ScreenModel::setTiles(std::string_view control, std::span<const platform::Tile> tiles)
{
    if (control != "theImage") return;
    // Indexed by the numeric value of tile.kind, so the order must match that enumeration, and a
    // new kind needs its name here.
    static constexpr std::array<const char*, 3> kKinds{"person", "failed", "empty"};
    QVariantList list;
    list.reserve(static_cast<qsizetype>(tiles.size()));
    for (const platform::Tile& tile : tiles) {
        list.push_back(QVariantMap{
            {QStringLiteral("place"), tile.place},
            {QStringLiteral("x"), tile.x},
            {QStringLiteral("y"), tile.y},
            {QStringLiteral("side"), tile.side},
            {QStringLiteral("kind"), QString::fromLatin1(kKinds[static_cast<std::size_t>(tile.kind)])},
            {QStringLiteral("id"), qs(tile.id)},
            {QStringLiteral("label"), qs(tile.label)},
            {QStringLiteral("action"), qs(tile.action)},
        });
    }
    // A collage's places (a hundred items: hit areas and a screen reader's elements, nothing
    // drawn) are made after the frame that shows it, not before it; at once where no frame comes.
    QQuickWindow* window = view_ ? view_->window() : nullptr;
    // An empty list also goes out at once, so the places of the old collage do not linger until a
    // frame.
    if (list.isEmpty() || window == nullptr || !window->isExposed()) {
        // A list still waiting is older than this one and must not replace it at the next frame.
        QObject::disconnect(tilesAfterFrame_);
        pendingTiles_.clear();
        showTiles(std::move(list));
        return;
    }
    // A second list before the frame overwrites the first, and the connection already made then
    // shows only the latest.
    pendingTiles_ = std::move(list);
    if (!tilesAfterFrame_)
        tilesAfterFrame_ = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            // Disconnecting first makes this fire once and clears the handle, so that a later
            // setTiles() connects again. The exchange leaves no old list behind.
            QObject::disconnect(tilesAfterFrame_);
            showTiles(std::exchange(pendingTiles_, {}));
        });
}

void ScreenModel::showTiles(QVariantList tiles)
{
    tiles_ = std::move(tiles);
    emit tilesChanged();
}

void ScreenModel::setLines(std::string_view control, std::span<const platform::ListLine> lines)
{
    if (control != "hiddenList") return;
    QVariantList list;
    for (const platform::ListLine& line : lines)
        list.push_back(QVariantMap{{QStringLiteral("id"), qs(line.id)}, {QStringLiteral("text"), qs(line.text)}});
    hiddenPeople_ = std::move(list);
    emit hiddenPeopleChanged();
}

void ScreenModel::setStarted()
{
    if (started_) return;
    started_ = true;
    emit startedChanged();
}

void ScreenModel::setNotice(const QString& notice)
{
    if (notice == notice_) return;
    notice_ = notice;
    emit noticeChanged();
}

void ScreenModel::setPhotosNote(const QString& note)
{
    if (note == photosNote_) return;
    photosNote_ = note;
    emit photosNoteChanged();
}

void ScreenModel::showProblem(const QString& header, const QString& text)
{
    // The texts are in place before the window becomes visible. The closing caption is emptied,
    // and opacity is set back to 1 because an effect may have left the window faded. No app_ is
    // needed for this.
    setText("tipHeader", header.toStdString());
    setText("tipText", text.toStdString());
    setText("tapClose", "");
    setOpacity("tipWindow", 1.0);
    setVisible("tipWindow", true);
}

void ScreenModel::huhResized(double widthUnits, double heightUnits)
{
    const platform::Size size{static_cast<int>(std::lround(widthUnits)), static_cast<int>(std::lround(heightUnits))};
    // Layout changes of a fraction are absorbed: 411.2 and 411.4 both round to 411, and the logic
    // hears of neither a second time. The new size is stored before the handler runs, so that
    // stageSize() already returns it.
    if (size.width == stage_.width && size.height == stage_.height) return;
    stage_ = size;
    if (app_) app_->huh_resizeHandler();
}

void ScreenModel::attachCollageView(CollageView* view)
{
    view_ = view;
    if (view_ == nullptr) return;
    watchInput(view_->window());
    texts_.setWindow(view_->window());
    // The view may enter its window only later or move to another one; both the input filter and
    // the text pacing have to follow it.
    connect(view_, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        watchInput(window);
        texts_.setWindow(window);
    });
}

void ScreenModel::watchInput(QObject* window)
{
    if (window) window->installEventFilter(this);  // installing twice keeps one
}

bool ScreenModel::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other types keep the last answer. Key presses switch it on; mouse, touch and wheel
    // switch it off.
    bool keys = keyboardInput_;
    switch (event->type()) {
    case QEvent::KeyPress: keys = true; break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::Wheel: keys = false; break;
    default: break;
    }
    // Mouse moves come in streams, so only a real change is signalled.
    if (keys != keyboardInput_) {
        keyboardInput_ = keys;
        emit keyboardInputChanged();
    }
    // The filter only watches: the base class returns false, and the event goes on to the window.
    return QObject::eventFilter(watched, event);
}

void ScreenModel::setApp(app::App* app)
{
    app_ = app;
    // The view may have been measured before the logic was attached; that width is handed over
    // now. Zero means that nothing has been measured yet.
    if (app_ && viewPixels_ > 0) app_->viewPixels(viewPixels_);
}

void ScreenModel::collageViewResized(double devicePixels)
{
    const int pixels = static_cast<int>(std::lround(devicePixels));
    if (pixels == viewPixels_) return;
    // Stored even without an app_, so that setApp() can pass it on.
    viewPixels_ = pixels;
    if (app_) app_->viewPixels(pixels);
}

void ScreenModel::setText(std::string_view control, std::string_view text)
{
    ControlState* state = at(control);
    state->setText(qs(text));
    // The held text is new at once, for the logic to read back; the text on screen follows when
    // the pacer takes it in.
    texts_.changed(state);
}

void ScreenModel::setTextColor(std::string_view control, std::string_view colour)
{
    at(control)->setTextColor(qs(colour));
}

void ScreenModel::setBackgroundColor(std::string_view control, std::string_view colour)
{
    at(control)->setBackgroundColor(qs(colour));
}

void ScreenModel::setVisible(std::string_view control, bool visible)
{
    at(control)->setVisible(visible);
    if (visible) return;
    // A panel gone takes its entries' previews along: the logic makes them anew as it opens again.
    bool dropped = false;
    // For a control that is no panel the list is empty and nothing is dropped. However many
    // previews go, the revision rises once and one signal is sent.
    for (const QVariant& entry : entries(qs(control)))
        dropped |= previews_.remove(entry.toMap().value(QStringLiteral("name")).toString());
    if (dropped) {
        ++previewRevision_;
        emit previewsChanged();
    }
}

bool ScreenModel::isVisible(std::string_view control) const
{
    const ControlState* state = controls_.value(qs(control), nullptr);
    // An unknown name counts as visible, as a fresh ControlState would, and none is created by
    // asking.
    return state ? state->visible() : true;
}

void ScreenModel::setOpacity(std::string_view control, double opacity)
{
    at(control)->setOpacity(opacity);
}

void ScreenModel::setFontSize(std::string_view control, int size)
{
    at(control)->setFontSize(size);
    // The screen's own entries of the More menu are lettered as the logic's entries there.
    if (control == "aboutButton") {
        at(kPeopleFolderControl)->setFontSize(size);
        at(kDemoPeopleControl)->setFontSize(size);
    }
}

void ScreenModel::setImage(std::string_view control, const collage::Image& image)
{
    // The suffix is cut off to get the key: "entry1preview" is stored under "entry1", replacing
    // any earlier preview of that entry.
    if (control.ends_with("preview")) {
        // A panel entry's preview picture, by the entry's name.
        previews_.insert(qs(control.substr(0, control.size() - std::string_view("preview").size())), toQImage(image));
        ++previewRevision_;
        emit previewsChanged();
        return;
    }
    if (control != "theImage") return;  // the only collage view of the screen
    collage_ = toQImage(image);
    // The description is renewed before the signal, so picture and words change together. It is
    // empty without a picture or without a describing callback.
    description_ = collage_.isNull() || !describe_ ? QString() : describe_();
    emit collageChanged();
}

collage::Image ScreenModel::capture(std::string_view control)
{
    if (control != "theImage" || !view_) return {};
    // This is the collage as the view draws it, with scale and pixel ratio applied, not the stored
    // picture.
    return qt::wrapImage(view_->render());
}

platform::Size ScreenModel::stageSize() const
{
    return stage_;
}

}  // namespace vantor::ui
