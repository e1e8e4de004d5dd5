// The screen from press to picture, with real clicks on the real QML screen.
#include <QColor>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QUrl>
#include <QQuickItem>
#include <set>

#include "qt/QtShareSheet.h"
#include "ui/QmlEffects.h"
#include "ui/ScreenLayout.h"
#include "ui/TextPacer.h"
#include <QStandardPaths>

#include <QFileInfo>
#include <array>

#include "ScreenTestSupport.h"

namespace vantor::ui::test {
namespace {

using StartUp = ScreenFixture;

TEST_F(StartUp, EveryNamedControlAndEffectIsThereByName)
{
    // A panel's entries are made when it is first shown, and stay.
    const std::array<const char*, 4> panels{"moreGroup", "styleGroup", "gridGroup", "tagGroup"};
    EXPECT_FALSE(item(QStringLiteral("style3"))) << "the style panel was never opened";
    for (const char* panel : panels) model().control(QString::fromLatin1(panel))->setVisible(true);
    for (const char* panel : panels) model().control(QString::fromLatin1(panel))->setVisible(false);
    for (const ControlDefault& d : controlDefaults()) {
        const QString name = QString::fromLatin1(d.name.data(), static_cast<qsizetype>(d.name.size()));
        EXPECT_TRUE(item(name)) << "no item named " << d.name;
        EXPECT_TRUE(model().control(name)) << "no control state for " << d.name;
    }
    for (std::string_view effect : kEffectNames) {
        QObject* animation = session->effects().animation(effect);
        ASSERT_TRUE(animation) << "no effect named " << effect;
        EXPECT_EQ(animation->objectName().toStdString(), effect);
    }
    // The sign-in web view's place covers the stage above everything else.
    QQuickItem* host = item(QStringLiteral("signInHost"));
    ASSERT_TRUE(host);
    EXPECT_EQ(host->size(), window()->contentItem()->size());
    for (QQuickItem* sibling : window()->contentItem()->childItems())
        if (sibling != host) {
            EXPECT_LT(sibling->z(), host->z()) << sibling->objectName().toStdString();
        }
}

TEST_F(StartUp, FirstLaunchWelcomesAndTheControlsUseTheEmbeddedFont)
{
    ASSERT_TRUE(messageShown());
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Welcome to Vantor+ 1.3"));
    EXPECT_EQ(control("tapClose").text(), QStringLiteral("Tap to Close"));
    for (const char* entry : {"top10", "top25", "top50", "top100"})
        EXPECT_EQ(control(entry).textColor(), QStringLiteral("#000000")) << entry;
    auto* label = item(QStringLiteral("top25"));
    ASSERT_TRUE(label);
    // The label's font property holds only the family asked for. QFontInfo gives the one Qt really
    // matched, so a font that failed to load shows up as its fallback's name.
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Quicksand Light")) << QFontInfo(font).family().toStdString();
    screenshot(QStringLiteral("welcome"));

    // A tap closes the message; the effect's end hides it.
    click("tipWindow");
    ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
}

using PressToPicture = ScreenFixture;

TEST_F(PressToPicture, Top25MakesTheCollageThenSaveAndShareUseIt)
{
    ASSERT_TRUE(messageShown());
    click("tipWindow");  // the welcome
    ASSERT_TRUE(goneWhole("tipWindow"));
    std::vector<QString> headers;
    QObject::connect(&control("tipHeader"), &ControlState::textChanged,
                     [&] { headers.push_back(control("tipHeader").text()); });

    click("top25");
    for (const char* entry : {"top10", "top25", "top50", "top100"})
        EXPECT_EQ(control(entry).textColor(), QStringLiteral("#C3C3C3")) << entry;
    EXPECT_EQ(control("rec25").backgroundColor(), QStringLiteral("#0095FF"));
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady; }));
    ASSERT_TRUE(effectsEnded());  // the progress message has played out

    // The progress header told the share of the photos handled after each one, in percent, up to 100.
    std::vector<int> counts;
    for (const QString& h : headers)
        if (h.startsWith(QStringLiteral("Processing.. ")) && h.endsWith(QLatin1Char('%')))
            counts.push_back(h.mid(13, h.size() - 14).toInt());
    const int people = static_cast<int>(app().state().myURLs.size());
    ASSERT_GT(people, 0);
    ASSERT_EQ(static_cast<int>(counts.size()), people);
    for (int i = 0; i < people; ++i) EXPECT_EQ(counts[i], 100 * (i + 1) / people) << i;
    EXPECT_EQ(counts.back(), 100);

    // The collage fills the view's width within the margins, at its own proportions, the entries
    // unlocked, the message played out.
    QQuickItem* view = item(QStringLiteral("theImage"));
    QQuickItem* area = item(QStringLiteral("collageArea"));
    ASSERT_TRUE(view && area);
    const collage::Image& collage = app().state().shownCollage;
    EXPECT_EQ(view->width(), area->width() - 2 * 12 * model().unit());
    EXPECT_NEAR(view->height(), view->width() * collage.height() / collage.width(), 0.5);
    for (const char* entry : {"top10", "top25", "top50", "top100"})
        EXPECT_EQ(control(entry).textColor(), QStringLiteral("#000000")) << entry;
    EXPECT_FALSE(control("tipWindow").visible());
    EXPECT_EQ(model().collageDescription(), QStringLiteral("Collage of your Top 25"));
    screenshot(QStringLiteral("collage"));

    // Save: a PNG in the Pictures folder, the collage itself at the scale chosen for saving (2x on a
    // desktop), pixel for pixel.
    click("saveButton");
    EXPECT_EQ(control("tipHeader").text(), QStringLiteral("Photo Saved"));
    const QStringList saved = QDir(pictures.path() + QStringLiteral("/Vantor+")).entryList({QStringLiteral("*.png")});
    ASSERT_EQ(saved.size(), 1);
    const QImage picture(pictures.path() + QStringLiteral("/Vantor+/") + saved.first());
    ASSERT_EQ(picture.size(), QSize(2 * 411, collage.height()));
    const QImage made = model().collage();
    int differing = 0;
    for (int y = 0; y < made.height(); y += 3)
        for (int x = 0; x < made.width(); x += 3)
            if (picture.pixel(x, y) != made.pixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    ASSERT_TRUE(shownWhole("tipWindow"));
    screenshot(QStringLiteral("message"));
    click("tipWindow");
    ASSERT_TRUE(goneWhole("tipWindow"));

    // A second save never replaces the first.
    click("saveButton");
    EXPECT_EQ(QDir(pictures.path() + QStringLiteral("/Vantor+")).entryList({QStringLiteral("*.png")}).size(), 2);
    click("tipWindow");
    ASSERT_TRUE(goneWhole("tipWindow"));

    // Share with each format: the sheet shows the subject and exactly the share text.
    auto& sheet = session->shareSheet();
    for (const char* tag : {"tag1", "tag2", "tag3"}) {
        click("shareButton");
        EXPECT_TRUE(shownWhole("tagGroup")) << tag;
        if (std::string_view(tag) == "tag1") screenshot(QStringLiteral("panel-share"));
        click(tag);
        EXPECT_TRUE(goneWhole("tagGroup")) << tag;
        ASSERT_TRUE(sheet.isOpen()) << tag;
        EXPECT_EQ(sheet.subject(), QStringLiteral("My Top 25"));
        EXPECT_EQ(sheet.text().toStdString(), *app().theMessage()) << tag;
        QQuickItem* shownText = item(QStringLiteral("shareText"));
        ASSERT_TRUE(shownText);
        EXPECT_EQ(shownText->property("text").toString(), sheet.text());
        // The text beside the picture's thumbnail stays within the sheet, whatever the picture's scale.
        QQuickItem* done = item(QStringLiteral("closeShare"));
        ASSERT_TRUE(done);
        EXPECT_LE(shownText->mapToScene(QPointF(shownText->width(), 0)).x(),
                  done->mapToScene(QPointF(done->width(), 0)).x() + 0.5);
        EXPECT_EQ(sheet.width(), 800);
        EXPECT_EQ(sheet.height(), 800);
        EXPECT_EQ(sheet.picture().size(), QSize(2 * 411, app().state().shownCollage.height()));
        if (std::string_view(tag) == "tag1") {
            screenshot(QStringLiteral("share-sheet"));
            // Save Picture As: the file dialog comes up; the sheet writes the picture where it says.
            click("savePictureAs");
            QObject* loader = window()->findChild<QObject*>(QStringLiteral("saveDialog"));
            ASSERT_TRUE(loader);
            ASSERT_TRUE(runUntil([&] { return loader->property("item").value<QObject*>() != nullptr; }));
            // It opens in the Pictures folder, made on this fresh account, and its button says Save.
            QObject* dialog = loader->property("item").value<QObject*>();
            const QString picturesFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            EXPECT_TRUE(QFileInfo(picturesFolder).isDir()) << picturesFolder.toStdString();
            EXPECT_EQ(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(picturesFolder));
            EXPECT_EQ(dialog->property("acceptLabel").toString(), QStringLiteral("Save"));
            // The dialog's window (a popup of the screen here) has played in whole.
            ASSERT_TRUE(runUntil([&] {
                for (QObject* popup : window()->findChildren<QObject*>())
                    if (popup->inherits("QQuickPopup") && popup->property("opened").toBool()) return true;
                return false;
            }));
            // A failure is told whole, inside the sheet.
            EXPECT_FALSE(sheet.savePictureAs(
                QUrl::fromLocalFile(pictures.path() + QStringLiteral("/no/such/folder/with/a/long/name/chosen"))));
            QQuickItem* status = item(QStringLiteral("shareStatus"));
            ASSERT_TRUE(status && status->isVisible());
            EXPECT_TRUE(status->property("text").toString().startsWith(QStringLiteral("Not saved: ")));
            EXPECT_LE(status->property("contentWidth").toReal(), status->width());
            EXPECT_GT(status->property("lineCount").toInt(), 1) << "the long reason wraps";
            screenshot(QStringLiteral("save-as-failed"));
            const QString target = pictures.path() + QStringLiteral("/chosen");
            ASSERT_TRUE(sheet.savePictureAs(QUrl::fromLocalFile(target)));
            EXPECT_EQ(QImage(target + QStringLiteral(".png")), sheet.picture().convertToFormat(QImage::Format_RGB32));
            key(Qt::Key_Escape);  // closes the dialog, which lets the sheet go on
            ASSERT_TRUE(runUntil([&] { return loader->property("item").value<QObject*>() == nullptr; }));
        }
        click("closeShare");
        EXPECT_FALSE(sheet.isOpen());
    }
    const QString maker = QString::fromStdString(app().state().theMessage.value_or(""));
    // The embedded service's address opens only on this machine: the trailer names none.
    EXPECT_EQ(maker, QStringLiteral("These are my Top 25 followers and friends on Google+! \n\nThis was posted "
                                    "from Vantor+ on Android. It is available on Android and Windows! #Vantor+ "
                                    "#Halvern #MyTop25"));
    EXPECT_EQ(maker.count(QLatin1Char('\n')), 2);
}

// Seven people, not a hundred: the header tells the share of them handled, in percent, up to 100.
class SevenPeople : public ScreenFixture {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 7; ++i) {
            QImage photo(64, 64, QImage::Format_RGB32);
            photo.fill(QColor(30 * i, 120, 200));
            ASSERT_TRUE(photo.save(folder.path() + QStringLiteral("/p%1.png").arg(i)));
        }
        peopleFolder = folder.path();
        startScreen();
    }
    QTemporaryDir folder;
};

TEST_F(SevenPeople, TheProgressHeaderIsAPercentageThatReaches100)
{
    dismissWelcome();
    std::vector<std::string> headers;
    QObject::connect(&control("tipHeader"), &ControlState::textChanged, [&] {
        const QString header = control("tipHeader").text();
        if (header.endsWith(QLatin1Char('%'))) headers.push_back(header.toStdString());
    });
    click("top10");
    ASSERT_TRUE(runUntil([this] { return app().state().imageReady; }));
    ASSERT_EQ(app().state().myURLs.size(), 7u);
    std::vector<std::string> expected;
    for (const int percent : {14, 28, 42, 57, 71, 85, 100})
        expected.push_back("Processing.. " + std::to_string(percent) + "%");
    EXPECT_EQ(headers, expected);
}

// Texts set faster than the display refreshes: the first shows at once, the rest wait for the
// interval's end and then the latest shows; the control holds each as it was set. Without an
// exposed window every text shows at once.
TEST(TextPacer, ShowsTextsAtTheDisplaysPaceAndEndsAtTheLatest)
{
    QQuickWindow window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ControlState header(QStringLiteral("tipHeader"), nullptr);
    TextPacer pacer;
    pacer.setWindow(&window);
    std::vector<QString> shown;
    QObject::connect(&header, &ControlState::shownTextChanged, [&] { shown.push_back(header.shownText()); });
    const auto set = [&](const QString& text) {
        header.setText(text);
        pacer.changed(&header);
    };

    for (int percent = 1; percent <= 50; ++percent) set(QStringLiteral("Processing.. %1%").arg(percent));
    EXPECT_EQ(header.text(), QStringLiteral("Processing.. 50%"));
    EXPECT_EQ(header.property("text").toString(), QStringLiteral("Processing.. 1%"));
    ASSERT_TRUE(runUntil([&] { return header.shownText() == QStringLiteral("Processing.. 50%"); }));
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("Processing.. 1%"), QStringLiteral("Processing.. 50%")}));

    // Hidden, the window draws no frame: each text shows at once.
    window.hide();
    ASSERT_TRUE(runUntil([&] { return !window.isExposed(); }));
    shown.clear();
    set(QStringLiteral("one"));
    set(QStringLiteral("two"));
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
}

using CollageArea = ScreenFixture;

// A collage taller than the view (Top 100 on the phone size) scrolls under a drag, within its bounds.
TEST_F(CollageArea, ATallerCollageScrollsUnderADrag)
{
    dismissWelcome();
    makeCollage("top100");
    QQuickItem* area = item(QStringLiteral("collageArea"));
    QQuickItem* view = item(QStringLiteral("theImage"));
    ASSERT_TRUE(area && view);
    ASSERT_GT(view->height(), area->height()) << "the collage fits: nothing to scroll";
    EXPECT_EQ(area->property("contentHeight").toReal(), view->height());
    EXPECT_EQ(area->property("contentY").toReal(), 0);

    // A finger's drag upwards, in small steps.
    const QPoint start = area->mapToScene(QPointF(area->width() / 2, area->height() * 0.8)).toPoint();
    // Starts at 80% of the area's height to leave room for the way up. Twenty moves of 30 pixels
    // make 600, which is where the button is released; the 10 ms before each move spread the drag
    // over time.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 20; ++step) QTest::mouseMove(window(), start - QPoint(0, step * 30), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start - QPoint(0, 600), 10);
    // The content can coast on after the release or spring back from beyond its edge, so the
    // position counts only once the movement has ended.
    ASSERT_TRUE(runUntil([&] { return !area->property("moving").toBool(); }));
    const qreal scrolled = area->property("contentY").toReal();
    EXPECT_GT(scrolled, 0);
    // The furthest valid position puts the collage's lower edge on the area's: a 900 pixel collage
    // in a 600 pixel area may scroll by 300 at most.
    EXPECT_LE(scrolled, view->height() - area->height());
    screenshot(QStringLiteral("collage-top100-scrolled"));
}

}  // namespace
}  // namespace vantor::ui::test
