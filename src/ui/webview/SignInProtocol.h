#pragma once
// The lines the app and its sign-in helper (`vantor-signin`) exchange over the
// helper's standard input and output (docs/webview.md): each line one word, then
// optionally a space and one argument, percent-encoded as RFC 3986 does for
// everything but its unreserved characters, so no argument holds a space or a
// line end. The helper's first line names the protocol and its version.
#include <QByteArray>
#include <QString>
#include <optional>

namespace vantor::ui::webview::protocol {

inline constexpr int kVersion = 1;
inline constexpr const char* kHello = "vantor-signin";  // helper: "vantor-signin 1"

// A line without its line end.
struct Line {
    QByteArray word;
    QString argument;
};

// One whole line, with its line end.
QByteArray encode(const QByteArray& word, const QString& argument = {});
// A line without its line end; nothing when it is no line of the protocol.
std::optional<Line> decode(const QByteArray& line);

// Takes the whole lines out of `buffer`, leaving a partial last line there.
template <typename OnLine>
void takeLines(QByteArray& buffer, OnLine&& onLine)
{
    qsizetype end;
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QByteArray line = buffer.left(end);
        buffer.remove(0, end + 1);
        if (auto decoded = decode(line)) onLine(*decoded);
    }
}

}  // namespace vantor::ui::webview::protocol
