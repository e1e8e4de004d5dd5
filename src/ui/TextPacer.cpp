/*
 * A change while the timer is idle shows at once and starts it; changes while it runs queue their
 * control, and its end shows them and starts it again, until an interval passes with none.
 */
#include "ui/TextPacer.h"

#include <QQuickWindow>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/ControlState.h"

namespace vantor::ui {

TextPacer::TextPacer()
{
    interval_.setSingleShot(true);
    interval_.setTimerType(Qt::PreciseTimer);
    connect(&interval_, &QTimer::timeout, this, &TextPacer::intervalEnded);
}

void TextPacer::setWindow(QQuickWindow* window)
{
    showWaiting();
    interval_.stop();
    window_ = window;
}

void TextPacer::changed(ControlState* control)
{
    if (window_ == nullptr || !window_->isExposed()) {
        showWaiting();  // what waited for a frame that will not come
        control->showText();
        return;
    }
    if (interval_.isActive()) {
        if (std::find(waiting_.begin(), waiting_.end(), control) == waiting_.end()) waiting_.emplace_back(control);
        return;
    }
    if (!control->showText()) return;
    const QScreen* screen = window_->screen();
    const double hertz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
    // Rounded up so the wait is not shorter than a refresh: 60 Hz gives 16.67, so 17 ms.
    interval_.start(static_cast<int>(std::ceil(1000.0 / hertz)));
}

void TextPacer::intervalEnded()
{
    if (waiting_.empty()) return;
    showWaiting();
    interval_.start();  // the same interval again, after these
}

void TextPacer::showWaiting()
{
    // Emptied before the walk, so a control queued from within showText() would go to a new list.
    for (const QPointer<ControlState>& control : std::exchange(waiting_, {}))
        if (control) control->showText();
}

}  // namespace vantor::ui
