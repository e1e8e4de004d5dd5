#pragma once
// The lines of Qt WebEngine's that the sign-in helper leaves out of its standard error.
#include <QString>
#include <QtGlobal>

namespace vantor::ui::webview {

// Whether a message of the helper's is one of the known lines that Qt WebEngine 6.4 writes on
// every start and that tell nothing (a harmless warning of its own QML types; for the offscreen
// `platform`, the missing OpenGL): a warning of the "default" category that matches one of
// them. Everything else passes.
bool isKnownEngineNoise(QtMsgType type, const char* category, const QString& message, const QString& platform);

}  // namespace vantor::ui::webview
