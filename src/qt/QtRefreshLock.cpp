#include "qt/QtRefreshLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace vantor::qt {

namespace {
// How often a waiting process tries again: a refresh takes tens of milliseconds or more.
constexpr int kRetryMs = 10;
}  // namespace

QtRefreshLock::QtRefreshLock(QString filePath, std::chrono::milliseconds patience)
    : filePath_(std::move(filePath)), patience_(patience)
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, &context_, [this] { tryLock(); });
}

QtRefreshLock::~QtRefreshLock()
{
    release();
}

void QtRefreshLock::acquire(std::function<void()> then)
{
    then_ = std::move(then);
    waitingSince_ = std::chrono::steady_clock::now();
    if (fd_ < 0) {
        QDir().mkpath(QFileInfo(filePath_).absolutePath());
        fd_ = ::open(QFile::encodeName(filePath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    // Tried as an event of its own, so that `then` never runs inside this call.
    QMetaObject::invokeMethod(
        &context_, [this] { tryLock(); }, Qt::QueuedConnection);
}

void QtRefreshLock::tryLock()
{
    if (!then_) return;
    if (fd_ < 0) return answer();  // no lock file: the refresh goes on unserialised
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return answer();
    }
    const bool busy = errno == EWOULDBLOCK || errno == EINTR;
    if (!busy || std::chrono::steady_clock::now() - waitingSince_ >= patience_) return answer();
    retry_.start();
}

void QtRefreshLock::answer()
{
    auto then = std::move(then_);
    then_ = nullptr;
    then();
}

void QtRefreshLock::release()
{
    retry_.stop();
    then_ = nullptr;
    if (fd_ < 0) return;
    if (held_) ::flock(fd_, LOCK_UN);
    held_ = false;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace vantor::qt
