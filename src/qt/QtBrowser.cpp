#include "qt/QtBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace vantor::qt {

void QtBrowser::open(const std::string& url)
{
    // The outcome is the browser's: the app neither waits for nor reports it.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

}  // namespace vantor::qt
