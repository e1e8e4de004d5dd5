#pragma once
// The screen under test: the real QML screen and the real logic against the
// embedded local service, driven with real mouse clicks on the items.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include <vantor/service/Service.h>

#include "app/App.h"
#include "ui/ControlState.h"
#include "ui/QmlEffects.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenModel.h"
#include "ui/ScreenSession.h"

namespace vantor::ui::test {

// Runs the event loop until `done` holds; the bound only keeps a broken build from hanging.
// Between looks it waits in the loop for events (at most a few milliseconds), not spinning: the
// cases run side by side with others on a shared machine.
inline bool runUntil(const std::function<bool()>& done, int boundMs = 30000)
{
    QDeadlineTimer deadline(boundMs);
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        loop.exec();
    }
    return true;
}

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override { startScreen(); }

    void startScreen(int splashMs = 0, bool waitForSplash = true)
    {
        ScreenOptions options;
        options.splashMinimumMs = splashMs;
        options.galleryFolder = galleryFolder.value_or(pictures.path() + QStringLiteral("/Vantor+"));
        options.configFile = configFile;
        options.peopleFolder = peopleFolder;
        if (serviceOptions) {
            options.localService = std::make_shared<service::Service>(*serviceOptions);
            options.localService->start();
        }
        session = std::make_unique<ScreenSession>(options);
        const auto problem = session->start();
        ASSERT_FALSE(problem) << problem->toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(session->window()));
        ASSERT_TRUE(runUntil([this] { return session->model().started(); }));
        // The splash takes taps until it has gone.
        if (waitForSplash) {
            ASSERT_TRUE(runUntil([this] { return !item(QStringLiteral("splash"))->isVisible(); }));
        }
    }

    // Waits for the message window to be fully shown (its in-effect has ended).
    bool messageShown()
    {
        return runUntil([this] { return control("tipWindow").visible() && control("tipWindow").opacity() == 1.0; });
    }

    // True while one of the named effects plays.
    bool playing() const
    {
        for (std::string_view effect : kEffectNames) {
            QObject* animation = session->effects().animation(effect);
            if (animation && animation->property("running").toBool()) return true;
        }
        return false;
    }
    // True when no effect plays and the logic has taken the end of each: an effect's end reaches
    // the logic as a posted task, which runs here (and may start the next effect).
    bool still() const
    {
        if (playing()) return false;
        QCoreApplication::sendPostedEvents();
        return !playing();
    }
    // Waits for every effect under way to have played to its end and been handled.
    bool effectsEnded()
    {
        return runUntil([this] { return still(); });
    }
    // Waits for a panel or the message window to be shown whole: visible, opaque, its effect ended.
    bool shownWhole(const char* name)
    {
        return runUntil([this, name] { return still() && control(name).visible() && control(name).opacity() == 1.0; });
    }
    // Waits for a panel or the message window to be hidden, its out-effect ended.
    bool goneWhole(const char* name)
    {
        return runUntil([this, name] { return still() && !control(name).visible(); });
    }

    // Waits for the window to draw a frame from here on: its items polished and laid out as they are now.
    bool frameDrawn()
    {
        bool drawn = false;
        const QMetaObject::Connection connection =
            QObject::connect(window(), &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        window()->update();
        const bool done = runUntil([&drawn] { return drawn; });
        QObject::disconnect(connection);
        return done;
    }

    ScreenModel& model() { return session->model(); }
    app::App& app() { return *session->app(); }
    QQuickWindow* window() { return session->window(); }
    ControlState& control(const char* name) { return *model().control(QString::fromLatin1(name)); }

    // Searches the visual tree (items made by a Repeater have no QObject parent to search).
    QQuickItem* item(const QString& objectName) { return find(window()->contentItem(), objectName); }
    static QQuickItem* find(QQuickItem* under, const QString& objectName)
    {
        if (under->objectName() == objectName) return under;
        for (QQuickItem* child : under->childItems())
            if (QQuickItem* found = find(child, objectName)) return found;
        return nullptr;
    }

    // A real click at the middle of the item.
    void click(const char* objectName)
    {
        QQuickItem* target = item(QString::fromLatin1(objectName));
        ASSERT_TRUE(target) << objectName;
        ASSERT_TRUE(target->isVisible()) << objectName << " is not shown";
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    void doubleClick(const char* objectName)
    {
        QQuickItem* target = item(QString::fromLatin1(objectName));
        ASSERT_TRUE(target) << objectName;
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(window(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    // Closes the welcome message of the first launch.
    void dismissWelcome()
    {
        ASSERT_TRUE(messageShown());
        click("tipWindow");
        ASSERT_TRUE(runUntil([this] { return !control("tipWindow").visible(); }));
    }

    // Presses a key on whatever item has the keyboard's focus.
    void key(Qt::Key k) { QTest::keyClick(window(), k); }
    QString focused() const
    {
        QQuickItem* item = session->window()->activeFocusItem();
        return item ? item->objectName() : QString();
    }
    // Tabs until the item named `objectName` has the focus; false after a whole round without it.
    bool tabTo(const QString& objectName)
    {
        for (int i = 0; i < 80 && focused() != objectName; ++i) key(Qt::Key_Tab);
        return focused() == objectName;
    }

    // Presses a list entry and waits for the collage.
    void makeCollage(const char* entry)
    {
        click(entry);
        ASSERT_TRUE(runUntil([this] { return app().state().imageReady && app().state().isThisEnabled; }));
        ASSERT_TRUE(effectsEnded());  // the progress message has played out
    }

    // Writes what the window shows into the build folder, for a person to look at.
    void screenshot(const QString& name)
    {
        QDir().mkpath(QStringLiteral(VANTOR_SCREENSHOTS));
        window()->grabWindow().save(QStringLiteral(VANTOR_SCREENSHOTS "/") + name + QStringLiteral(".png"));
    }

    QTemporaryDir pictures;
    // Set before startScreen: the embedded service starts with these (e.g. slowed down).
    std::optional<service::Options> serviceOptions;
    // Set before startScreen: where Save puts its pictures (else a folder in `pictures`).
    std::optional<QString> galleryFolder;
    // Set before startScreen: the configuration file (else none, and the embedded service serves).
    std::optional<QString> configFile;
    // Set before startScreen: the folder of people the embedded service serves (else the demo set).
    QString peopleFolder;
    std::unique_ptr<ScreenSession> session;
};

}  // namespace vantor::ui::test
