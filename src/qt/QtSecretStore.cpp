/*
 * Runs keychain requests as QtKeychain jobs and turns their error codes into a SecretResult.
 * read(), write() and remove() build a job and give it to run(), which connects the finish
 * handler, starts the job and leaves the reply to answerLater(). What the jobs report also moves
 * presence_, which all calls share: it starts as Unknown, and while it is Absent new calls are
 * answered without starting a job.
 */
#include "qt/QtSecretStore.h"

#include <QMetaObject>

#include <qt6keychain/keychain.h>

namespace vantor::qt {

using platform::SecretResult;
using platform::SecretStatus;

QtSecretStore::QtSecretStore(QString service) : service_(std::move(service)) {}

void QtSecretStore::read(std::string_view key, std::function<void(SecretResult)> done)
{
    auto* job = new QKeychain::ReadPasswordJob(service_);
    // The length is passed along because a string_view need not end in a zero byte.
    job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    run(job, true, std::move(done));
}

void QtSecretStore::write(std::string_view key, std::string_view value, std::function<void(SecretResult)> done)
{
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    job->setBinaryData(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
    run(job, false, std::move(done));
}

void QtSecretStore::remove(std::string_view key, std::function<void(SecretResult)> done)
{
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    run(job, false, std::move(done));
}

void QtSecretStore::run(QKeychain::Job* job, bool isRead, std::function<void(SecretResult)> done)
{
    if (presence_ == Presence::Absent) {
        // A job that is not started never finishes, so it would not delete itself.
        delete job;
        answerLater({SecretStatus::Unavailable, std::nullopt}, std::move(done));
        return;
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false);  // a refresh token never lands in a plain file
    // With context_ as the receiver, destroying the store cuts the connection and the handler
    // cannot run on a dead `this`. It must be connected before start(), which may already finish
    // the job.
    QObject::connect(job, &QKeychain::Job::finished, &context_,
                     [this, isRead, done = std::move(done)](QKeychain::Job* finished) mutable {
                         // Success and a missing entry both leave the status at its default; a
                         // read tells them apart by whether a value is set.
                         SecretResult result;
                         switch (finished->error()) {
                         case QKeychain::NoError:
                             presence_ = Presence::Available;
                             if (isRead) {
                                 // The cast relies on isRead being true just for the job that
                                 // read() makes.
                                 const QByteArray data =
                                     static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
                                 result.value = data.toStdString();
                             }
                             break;
                         case QKeychain::EntryNotFound:
                             // Reading or removing what is not there. A keyring that cannot be
                             // unlocked still answers searches, so this proves nothing yet.
                             break;
                         case QKeychain::NoBackendAvailable:
                             presence_ = Presence::Absent;
                             result.status = SecretStatus::Unavailable;
                             break;
                         case QKeychain::OtherError:
                             // The same error has two meanings. On a first write, with presence_
                             // still Unknown, it gives Unavailable and the next call starts no
                             // job; after one successful read it gives Failed, and the next call
                             // tries the keychain again.
                             if (presence_ != Presence::Available) {
                                 presence_ = Presence::Absent;
                                 result.status = SecretStatus::Unavailable;
                             } else {
                                 result.status = SecretStatus::Failed;
                             }
                             break;
                         default:  // access denied, not implemented
                             result.status = SecretStatus::Failed;
                             break;
                         }
                         // QtKeychain may finish a job inside start(); the asker must see
                         // every answer as its own event.
                         answerLater(std::move(result), std::move(done));
                     });
    job->start();
}

void QtSecretStore::answerLater(SecretResult result, std::function<void(SecretResult)> done)
{
    // The queued call runs once control is back in the event loop of context_'s thread, so `done`
    // never runs inside read(), write() or remove(). If the store is destroyed first, `done` is
    // not called at all.
    QMetaObject::invokeMethod(
        &context_, [result = std::move(result), done = std::move(done)] { done(result); }, Qt::QueuedConnection);
}

}  // namespace vantor::qt
