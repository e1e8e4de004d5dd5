/*
 * Queues tasks as later events on a context object's thread, ignoring empty functions.
 */
#include "qt/QtEventLoop.h"

#include <QMetaObject>

namespace vantor::qt {

void QtEventLoop::post(std::function<void()> task)
{
    if (!task) return;
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

}  // namespace vantor::qt
