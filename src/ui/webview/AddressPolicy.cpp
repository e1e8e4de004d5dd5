/*
 * Judges an address by its scheme and host alone, refusing whatever no rule admits.
 */
#include "ui/webview/AddressPolicy.h"

#include <QHostAddress>

namespace vantor::ui::webview {

bool isAllowedAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) return true;
    if (scheme != QLatin1String("http")) return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

}  // namespace vantor::ui::webview
