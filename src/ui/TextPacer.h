#pragma once
// The texts the logic sets reach the screen at most once a refresh of the display. A download
// tells its progress after every photo, a hundred times within a second, and each text shown is
// laid out, shaped and drawn again, each in a frame of its own: work for texts no one could see.
//
// A text after a quiet refresh interval shows at once; those that follow within the interval
// wait for its end, and each control then shows its latest. Where no frame comes (no window, or
// one not exposed) every text shows at once.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

class QQuickWindow;

namespace vantor::ui {

class ControlState;

class TextPacer final : public QObject {
public:
    TextPacer();

    void setWindow(QQuickWindow* window);
    // `control`'s text has changed.
    void changed(ControlState* control);

private:
    void intervalEnded();
    void showWaiting();

    QPointer<QQuickWindow> window_;
    QTimer interval_;  // runs for a refresh interval after each text shown
    std::vector<QPointer<ControlState>> waiting_;
};

}  // namespace vantor::ui
