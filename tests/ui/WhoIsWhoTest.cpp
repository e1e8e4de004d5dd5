// Who is who and hidden people on the real screen: the pointer over a place names it, a right
// click hides the person and the next takes the place, the More menu's Hidden People shows
// them again, and the keyboard walks the places.
#include <QAccessible>
#include <QQuickItem>

#include "ScreenTestSupport.h"
#include "app/Selection.h"

namespace vantor::ui::test {
namespace {

class WhoIsWho : public ScreenFixture {
protected:
    // The first launch of the folders welcomes; a later one (another case before) does not.
    void closeWelcome()
    {
        if (control("tipHeader").text() == QStringLiteral("Welcome to Vantor+ 1.3")) dismissWelcome();
    }
    // Where place `place` is on screen, from the model's places (an item of its own only for an
    // assistive technology).
    QRectF tile(int place)
    {
        QQuickItem* tiles = item(QStringLiteral("collageTiles"));
        const QVariantMap p = tileData(place);
        const double k = tiles->property("pixelScale").toDouble();
        const double side = p.value(QStringLiteral("side")).toDouble() * k;
        return {tiles->mapToScene(
                    QPointF(p.value(QStringLiteral("x")).toDouble() * k, p.value(QStringLiteral("y")).toDouble() * k)),
                QSizeF(side, side)};
    }
    QQuickItem* placeItem(int place) { return item(QStringLiteral("tile%1").arg(place)); }
    QVariantMap tileData(int place) { return model().tiles().at(place - 1).toMap(); }
    QPoint centreOf(QQuickItem* target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    static QPoint centreOf(const QRectF& r) { return r.center().toPoint(); }
    QRectF sceneRect(QQuickItem* target) { return QRectF(target->mapToScene(QPointF(0, 0)), target->size()); }
    // Waits for a collage whose place `place` shows `id`.
    bool showsAt(int place, const QString& id)
    {
        return runUntil([&] {
            return app().state().imageReady && app().state().isThisEnabled && model().tiles().size() >= place &&
                   tileData(place).value(QStringLiteral("id")).toString() == id;
        });
    }
};

TEST_F(WhoIsWho, HoverNamesAPlaceARightClickHidesThePersonAndHiddenPeopleShowsThemAgain)
{
    closeWelcome();
    makeCollage("top25");
    ASSERT_EQ(model().tiles().size(), 25);
    const QString second = tileData(2).value(QStringLiteral("id")).toString();
    const QString third = tileData(3).value(QStringLiteral("id")).toString();
    const QString label = tileData(7).value(QStringLiteral("label")).toString();
    ASSERT_TRUE(label.startsWith(QStringLiteral("7. "))) << label.toStdString();

    // The pointer over place 7: its name beside it, the place itself and the collage still showing.
    const QRectF seventh = tile(7);
    ASSERT_FALSE(seventh.isEmpty());
    QTest::mouseMove(window(), centreOf(seventh));
    QQuickItem* name = item(QStringLiteral("tileName"));
    ASSERT_TRUE(runUntil([&] { return name->isVisible(); }));
    EXPECT_EQ(name->childItems().at(0)->property("text").toString(), label);
    EXPECT_FALSE(sceneRect(name).intersects(seventh)) << "the name covers its place";
    EXPECT_TRUE(item(QStringLiteral("theImage"))->isVisible());
    screenshot(QStringLiteral("who-hover"));
    // The name follows the pointer to the next place, and goes between the places.
    const auto nameShown = [&](int place) {
        return runUntil([&] {
            return name->isVisible() && name->childItems().at(0)->property("text").toString() ==
                                            tileData(place).value(QStringLiteral("label")).toString();
        });
    };
    QTest::mouseMove(window(), centreOf(tile(8)));
    EXPECT_TRUE(nameShown(8));
    const QPointF between(seventh.right() + 1.5, seventh.center().y());
    for (int place = 1; place <= 25; ++place) ASSERT_FALSE(tile(place).contains(between)) << place;
    QTest::mouseMove(window(), between.toPoint());
    EXPECT_TRUE(runUntil([&] { return !name->isVisible(); }));
    // A press held on a place offers its action, as a right click does; Cancel takes it back.
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, centreOf(seventh));
    EXPECT_TRUE(runUntil([&] { return item(QStringLiteral("tileMenu"))->isVisible(); }));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, centreOf(seventh));
    EXPECT_EQ(item(QStringLiteral("tileHide"))->childItems().at(0)->property("text").toString(),
              tileData(7).value(QStringLiteral("action")).toString());
    click("tileCancel");
    EXPECT_TRUE(runUntil([&] { return !item(QStringLiteral("tileMenu"))->isVisible(); }));

    // A right click on place 2 offers "Hide NAME"; taking it moves place 3's person up.
    QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier, centreOf(tile(2)));
    QQuickItem* menu = item(QStringLiteral("tileMenu"));
    ASSERT_TRUE(runUntil([&] { return menu->isVisible(); }));
    const QString action = tileData(2).value(QStringLiteral("action")).toString();
    EXPECT_TRUE(action.startsWith(QStringLiteral("Hide "))) << action.toStdString();
    EXPECT_EQ(item(QStringLiteral("tileHide"))->childItems().at(0)->property("text").toString(), action);
    click("tileHide");
    ASSERT_TRUE(showsAt(2, third));
    EXPECT_EQ(model().tiles().size(), 25);
    ASSERT_TRUE(runUntil([&] { return still() && !menu->isVisible(); }));  // the new collage's effects ended
    // The pointer's hide leaves no keyboard ring behind (the collage has the focus back).
    EXPECT_EQ(focused(), QStringLiteral("collageTiles"));
    EXPECT_FALSE(item(QStringLiteral("tileRing"))->isVisible());
    screenshot(QStringLiteral("who-hidden"));

    // More › Hidden People lists the person; a tap on the line shows them again.
    click("morerec");
    ASSERT_TRUE(shownWhole("moreGroup"));
    click("hiddenrec");
    ASSERT_TRUE(runUntil([&] { return control("hiddenGroup").visible(); }));
    ASSERT_EQ(model().hiddenPeople().size(), 1);
    EXPECT_EQ(model().hiddenPeople().at(0).toMap().value(QStringLiteral("id")).toString(), second);
    ASSERT_TRUE(goneWhole("moreGroup"));
    screenshot(QStringLiteral("hidden-people"));
    click("hiddenLine0");
    ASSERT_TRUE(showsAt(2, second));
    EXPECT_TRUE(model().hiddenPeople().isEmpty());
    click("hiddenCloserec");
    EXPECT_TRUE(runUntil([&] { return !control("hiddenGroup").visible(); }));
}

TEST_F(WhoIsWho, TheArrowKeysWalkThePlacesAndEnterOffersTheAction)
{
    closeWelcome();
    makeCollage("top25");
    QQuickItem* tiles = item(QStringLiteral("collageTiles"));
    ASSERT_TRUE(tabTo(QStringLiteral("collageTiles")));
    ASSERT_EQ(tiles->property("current").toInt(), 0);
    EXPECT_TRUE(item(QStringLiteral("tileRing"))->isVisible()) << "the keyboard's place is ringed";
    key(Qt::Key_Right);
    EXPECT_EQ(tiles->property("current").toInt(), 1);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(tiles->property("current").toInt(), 0);
    // Down from place 1 goes to a place of a lower row.
    key(Qt::Key_Down);
    const int below = tiles->property("current").toInt();
    ASSERT_GT(below, 0);
    EXPECT_GT(tileData(below + 1).value(QStringLiteral("y")).toInt(), tileData(1).value(QStringLiteral("y")).toInt());
    key(Qt::Key_Up);
    EXPECT_EQ(tiles->property("current").toInt(), 0);
    EXPECT_TRUE(item(QStringLiteral("tileName"))->isVisible());

    key(Qt::Key_Return);
    ASSERT_TRUE(runUntil([&] { return item(QStringLiteral("tileMenu"))->isVisible(); }));
    EXPECT_EQ(focused(), QStringLiteral("tileHide"));
    key(Qt::Key_Escape);
    EXPECT_TRUE(runUntil([&] { return !item(QStringLiteral("tileMenu"))->isVisible(); }));
    EXPECT_EQ(focused(), QStringLiteral("collageTiles"));
    EXPECT_TRUE(item(QStringLiteral("tileRing"))->isVisible());
    // The pointer takes over: the ring goes until a key is pressed again.
    QTest::mouseMove(window(), centreOf(tile(5)));
    ASSERT_TRUE(runUntil([&] { return tiles->property("current").toInt() == 4; }));
    EXPECT_FALSE(item(QStringLiteral("tileRing"))->isVisible());
    key(Qt::Key_Right);
    EXPECT_EQ(tiles->property("current").toInt(), 5);
    EXPECT_TRUE(item(QStringLiteral("tileRing"))->isVisible());
}

// On a phone, a tablet and a desktop window the collage fills the width within the margins, its
// places follow it, and every caption of both rows is whole.
// The places are items of their own, named and pressable, while an assistive technology listens,
// and only then: without one the collage holds none of them.
TEST_F(WhoIsWho, ThePlacesAreItemsOnlyForAnAssistiveTechnology)
{
    closeWelcome();
    makeCollage("top25");
    ASSERT_EQ(model().tiles().size(), 25);
    ASSERT_FALSE(model().assistiveTechnology()) << "no screen reader in this session";
    EXPECT_FALSE(placeItem(1));

    model().accessibilityActiveChanged(true);
    for (const int place : {1, 7, 25}) {
        SCOPED_TRACE(place);
        QQuickItem* placed = placeItem(place);
        ASSERT_TRUE(placed);
        EXPECT_EQ(sceneRect(placed), tile(place));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(placed);
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->role(), QAccessible::ListItem);
        EXPECT_EQ(spoken->text(QAccessible::Name), tileData(place).value(QStringLiteral("label")).toString());
    }
    model().accessibilityActiveChanged(false);
    EXPECT_TRUE(runUntil([&] { return placeItem(1) == nullptr; }));
}

TEST_F(WhoIsWho, TheCollageFillsTheWidthAndNoCaptionIsCut)
{
    closeWelcome();
    makeCollage("top25");
    // Saved at 1x: the view still gets the pixels it needs.
    app().useScale(1);
    ASSERT_TRUE(runUntil([&] { return app().state().imageReady; }));
    QQuickItem* area = item(QStringLiteral("collageArea"));
    QQuickItem* view = item(QStringLiteral("theImage"));
    const qreal margin = 12 * model().unit();
    for (const int width : {320, 540, 900, 1200}) {
        SCOPED_TRACE(width);
        window()->resize(width, 900);
        ASSERT_TRUE(runUntil([&] {
            return model().stageSize().width == width && std::abs(view->width() - (area->width() - 2 * margin)) < 0.5;
        }));
        EXPECT_NEAR(view->x(), margin, 1.0);
        // Crisp: composed at the scale the view's device pixels need, however small the saved scale.
        const int devicePixels = static_cast<int>(std::lround(view->width() * window()->effectiveDevicePixelRatio()));
        ASSERT_TRUE(runUntil([&] { return model().collage().width() >= 411 * app::viewScaleFor(devicePixels); }))
            << model().collage().width() << " pixels for a view of " << devicePixels;
        // The places scale with the picture: the last one ends inside it.
        const QRectF last = tile(25);
        EXPECT_LE(last.right(), sceneRect(view).right() + 0.5);
        EXPECT_GT(last.width(), 0.05 * view->width());
        for (const char* name : {"top10", "top25", "top50", "top100", "moreButton", "styleButton", "gridButton",
                                 "saveButton", "shareButton"}) {
            QQuickItem* caption = item(QString::fromLatin1(name));
            ASSERT_TRUE(caption) << name;
            EXPECT_FALSE(caption->property("truncated").toBool()) << name << " is cut";
            EXPECT_LE(caption->property("contentWidth").toReal(), caption->width() + 0.5) << name << " is cut";
        }
        QTest::mouseMove(window(), centreOf(tile(1)));
        ASSERT_TRUE(runUntil([&] { return item(QStringLiteral("tileName"))->isVisible(); }));
        screenshot(QStringLiteral("fit-%1-hover").arg(width));
    }
}

}  // namespace
}  // namespace vantor::ui::test
