#pragma once
// Drives the page in the sign-in helper as a user would, through the helper's
// test commands (it takes them with VANTOR_SIGNIN_TEST_HOOKS=1): runs a script in
// the page, clicks an element of the page or an item of the helper's window,
// presses a key, asks where the window and its items are on the desktop, grabs
// the window; and tells whether a helper process is still there.
#include <signal.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWindow>
#include <optional>
#include <utility>
#include <vector>

#include "ui/webview/WebSignInView.h"

namespace vantor::ui::webview::test {

// Every helper this process starts takes the test commands.
inline void allowTestCommands()
{
    qputenv("VANTOR_SIGNIN_TEST_HOOKS", "1");
}

// Whether the process is still there (not yet started, running, or ended but not reaped).
inline bool processAlive(std::int64_t pid)
{
    if (pid <= 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

inline bool waitFor(const std::function<bool()>& done, int boundMs = 30000)
{
    QDeadlineTimer deadline(boundMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class PageDriver {
public:
    explicit PageDriver(WebSignInView& view) : view_(view)
    {
        view_.setOnHelperLine(
            [this](const QByteArray& word, const QString& argument) { lines.emplace_back(word, argument); });
    }

    // Sends a command and waits for the helper's answer of that word; nothing when none came.
    std::optional<QString> ask(const QByteArray& word, const QString& argument, const QByteArray& answer = {})
    {
        const QByteArray expected = answer.isEmpty() ? word : answer;
        lines.clear();
        view_.sendToHelper(word, argument);
        std::optional<QString> got;
        waitFor(
            [&] {
                for (const auto& [w, a] : lines)
                    if (w == expected) got = a;
                return got.has_value() || view_.helperPid() == 0;
            },
            10000);
        return got;
    }

    // The script's value; invalid when no answer came.
    QVariant script(const QString& code)
    {
        const auto answer = ask("script", code);
        if (!answer) return {};
        const QJsonArray value = QJsonDocument::fromJson(answer->toUtf8()).array();
        return value.isEmpty() ? QVariant() : value.first().toVariant();
    }

    // A click at the centre of the page's element with that id (or of the window's item of that
    // name); false when it is not there. The page must have painted first: the engine drops input
    // that comes before a page's first paint, and under load the layout (a box for the element)
    // can be there well before it.
    bool clickElement(const QString& id)
    {
        return painted() && ask("click-element", id, "clicked").value_or("none") != "none";
    }
    bool clickItem(const QString& name) { return ask("click-item", name, "clicked").value_or("none") != "none"; }
    void key(const QString& name) { view_.sendToHelper("key", name); }

    // Where the helper's window (no name) or an item of it is on the desktop; empty when not there.
    QRectF where(const QString& name = {})
    {
        const QStringList v = ask("where", name).value_or(QString()).split(QLatin1Char(' '));
        if (v.size() != 4) return {};
        return {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
    }

    // The page has been painted (its first paint is in the page's performance timeline).
    bool painted()
    {
        return waitFor(
            [&] { return script(QStringLiteral("performance.getEntriesByType('paint').length > 0")).toBool(); });
    }

    // The page is drawn and takes input once its element has a box.
    bool elementShown(const QString& id)
    {
        return waitFor([&] {
            const QVariant box = script(QStringLiteral("(function () { const e = document.getElementById('%1');"
                                                       " return e ? e.getBoundingClientRect().width : 0 })()")
                                            .arg(id));
            return box.toDouble() > 0;
        });
    }

    // The app's window with the helper's drawn over it where it sits on the desktop, for a
    // person to look at.
    bool screenshot(QWindow& app, QImage appShot, const QString& path)
    {
        const QString helperShot = path + QStringLiteral(".helper.png");
        if (ask("shot", helperShot).value_or("failed") != "ok") return false;
        QImage over(helperShot);
        QFile::remove(helperShot);
        if (over.isNull() || appShot.isNull()) return false;
        const QRectF box = where();
        QPainter painter(&appShot);
        painter.drawImage(QRectF(box.topLeft() - QPointF(app.mapToGlobal(QPoint(0, 0))), box.size()), over);
        painter.end();
        return appShot.save(path);
    }

    // Ends the helper as a crash or a kill would.
    bool signal(int number) const
    {
        return view_.helperPid() > 0 && ::kill(static_cast<pid_t>(view_.helperPid()), number) == 0;
    }

    std::vector<std::pair<QByteArray, QString>> lines;

private:
    WebSignInView& view_;
};

}  // namespace vantor::ui::webview::test
