#include "ui/webview/WebEngineSetup.h"

#include "ui/webview/EngineNoise.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <QtWebEngineQuick/QtWebEngineQuick>

namespace vantor::ui::webview {
namespace {

QtMessageHandler passOn = nullptr;

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (isKnownEngineNoise(type, context.category, message, QGuiApplication::platformName())) return;
    passOn(type, context, message);
}

}  // namespace

void prepareWebEngine()
{
    QByteArray flags;
    if (::geteuid() == 0) {
        // As root Chromium has no sandbox (it would refuse to start); without one it needs no
        // zygote either, whose fork a page cut short at the end of a sign-in (sent elsewhere)
        // would otherwise report as an ERROR line.
        flags += "--no-sandbox --no-zygote ";
    }
    // The user's own flags come last, so they win (a --log-level or --enable-logging of theirs).
    flags += "--force-webrtc-ip-handling-policy=disable_non_proxied_udp ";
    flags += qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // The engine's account of its start (its switches, the graphics it found) is debugging output;
    // QT_LOGGING_RULES="qt.webenginecontext.info=true" brings it back.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    passOn = qInstallMessageHandler(filtered);
    QtWebEngineQuick::initialize();
}

}  // namespace vantor::ui::webview
