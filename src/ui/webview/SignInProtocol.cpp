/*
 * Writes and parses single lines; as encoding escapes spaces in the argument, the first space of a
 * line ends its word.
 */
#include "ui/webview/SignInProtocol.h"

#include <QUrl>

namespace vantor::ui::webview::protocol {

QByteArray encode(const QByteArray& word, const QString& argument)
{
    QByteArray line = word;
    // For example, "title" with "Sign in" becomes "title Sign%20in".
    if (!argument.isEmpty()) line += ' ' + QUrl::toPercentEncoding(argument);
    return line + '\n';
}

std::optional<Line> decode(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    Line decoded;
    decoded.word = space < 0 ? line : line.left(space);
    // An empty line, or one starting with a space, has no word.
    if (decoded.word.isEmpty()) return std::nullopt;
    for (const char c : decoded.word)
        if (!(c >= 'a' && c <= 'z') && c != '-' && !(c >= '0' && c <= '9')) return std::nullopt;
    if (space >= 0) decoded.argument = QUrl::fromPercentEncoding(line.mid(space + 1));
    return decoded;
}

}  // namespace vantor::ui::webview::protocol
