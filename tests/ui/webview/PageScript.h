#pragma once
// Runs a script in the sign-in page and waits for its value; finds where an
// element of the page is on the window, to click it as a user would.
#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJSEngine>
#include <QPoint>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

namespace vantor::ui::webview::test {

class ScriptAnswer : public QObject {
    Q_OBJECT
public:
    std::optional<QVariant> value;
public slots:
    void take(const QVariant& v) { value = v; }
};

// `web`: the page's WebEngineView item. An invalid value when no answer came.
inline QVariant runScript(QQuickItem* web, const QString& code)
{
    if (!web) return {};
    ScriptAnswer answer;
    QJSEngine* js = qmlEngine(web);
    QQmlEngine::setObjectOwnership(&answer, QQmlEngine::CppOwnership);
    js->globalObject().setProperty(QStringLiteral("__answer"), js->newQObject(&answer));
    const QJSValue callback = js->evaluate(QStringLiteral("(function (v) { __answer.take(v) })"));
    QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, code), Q_ARG(QJSValue, callback));
    QDeadlineTimer deadline(10000);
    while (!answer.value && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    js->globalObject().deleteProperty(QStringLiteral("__answer"));
    return answer.value.value_or(QVariant());
}

// The centre of the element with that id, on the window; (-1, -1) when it is not there.
inline QPoint elementOnWindow(QQuickItem* web, const QString& elementId)
{
    const QVariantList box =
        runScript(web, QStringLiteral("(function () { const e = document.getElementById('%1'); if (!e) return [];"
                                      " const r = e.getBoundingClientRect(); return [r.x + r.width / 2,"
                                      " r.y + r.height / 2]; })()")
                           .arg(elementId))
            .toList();
    if (box.size() != 2) return {-1, -1};
    return web->mapToScene(QPointF(box[0].toDouble(), box[1].toDouble())).toPoint();
}

}  // namespace vantor::ui::webview::test
