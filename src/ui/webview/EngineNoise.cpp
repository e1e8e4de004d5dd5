#include "ui/webview/EngineNoise.h"

#include <array>

namespace vantor::ui::webview {
namespace {

// What Qt WebEngine 6.4 says on every start that tells a person nothing: the known lines, each
// dropped where it is only that. Any other message, and these at another level or category,
// still reach the app's standard error.
struct KnownLine {
    QLatin1StringView prefix;    // the line starts with this ...
    QLatin1StringView suffix;    // ... and ends with this
    bool offscreenOnly = false;  // only said for the offscreen platform (tests, CI), where there is no GL
};

constexpr std::array kKnownLines{
    // Qt 6.4's QML registration of three of the engine's own value types (fixed in later Qt).
    KnownLine{QLatin1StringView("QWebEngine"),
              QLatin1StringView(" is neither a QObject, nor default- and copy-constructible. You should not use it "
                                "as a QML type.")},
    // Without a display there is no OpenGL: the engine draws in software, as meant there.
    KnownLine{QLatin1StringView("WebEngineContext used before QtWebEngineCore::initialize() or OpenGL context "
                                "creation failed."),
              QLatin1StringView(""), true},
    KnownLine{QLatin1StringView("No suitable graphics backend found"), QLatin1StringView(""), true},
};

}  // namespace

bool isKnownEngineNoise(QtMsgType type, const char* category, const QString& message, const QString& platform)
{
    if (type != QtWarningMsg || qstrcmp(category, "default") != 0) return false;
    const bool offscreen = platform == QLatin1String("offscreen");
    const QString text = message.trimmed();
    for (const KnownLine& line : kKnownLines) {
        if (line.offscreenOnly && !offscreen) continue;
        if (text.startsWith(line.prefix) && text.endsWith(line.suffix)) return true;
    }
    return false;
}

}  // namespace vantor::ui::webview
