/*
 * Adjusts the environment for root first, then initialises Qt WebEngine for use from Qt Quick.
 */
#include "ui/webview/WebEngineSetup.h"

#include <unistd.h>

#include <QtGlobal>
#include <QtWebEngineQuick/QtWebEngineQuick>

namespace vantor::ui::webview {

void prepareWebEngine()
{
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QtWebEngineQuick::initialize();
}

}  // namespace vantor::ui::webview
