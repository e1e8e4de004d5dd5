#include "ui/webview/WebEngineSetup.h"

#include <unistd.h>

#include <QtGlobal>
#include <QtWebEngineQuick/QtWebEngineQuick>

namespace vantor::ui::webview {

void prepareWebEngine()
{
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    QtWebEngineQuick::initialize();
}

}  // namespace vantor::ui::webview
