#pragma once
#include <QObject>
#include <QString>

#include "platform/Stores.h"

namespace QKeychain {
class Job;
}

namespace vantor::qt {

// The protected store over the OS keychain (QtKeychain: the Secret Service on
// Linux, the platform keychain elsewhere). Jobs run asynchronously and each
// answer is posted as its own event; nothing waits in a nested event loop.
//
// Where no keychain answers (no session bus, no secret service, a locked
// keyring that cannot prompt) QtKeychain reports OtherError, indistinguishable
// from other trouble except by timing: an OtherError before the keychain has
// ever stored or returned a value means "no keychain here", reported as
// Unavailable, and every later call answers Unavailable at once. (A locked
// keyring that cannot prompt answers "not found" to reads, then fails the
// first write: Unavailable too.) There is never a plain-file fallback.
class QtSecretStore final : public platform::SecretStore {
public:
    explicit QtSecretStore(QString service);  // the app's is launch::kKeychainService
    QtSecretStore(const QtSecretStore&) = delete;
    QtSecretStore& operator=(const QtSecretStore&) = delete;

    void read(std::string_view key, std::function<void(platform::SecretResult)> done) override;
    void write(std::string_view key, std::string_view value, std::function<void(platform::SecretResult)> done) override;
    void remove(std::string_view key, std::function<void(platform::SecretResult)> done) override;

    bool knownUnavailable() const { return presence_ == Presence::Absent; }

private:
    enum class Presence { Unknown, Available, Absent };
    void run(QKeychain::Job* job, bool isRead, std::function<void(platform::SecretResult)> done);
    void answerLater(platform::SecretResult result, std::function<void(platform::SecretResult)> done);

    QString service_;
    Presence presence_ = Presence::Unknown;
    QObject context_;  // answers are posted here; dropped if the store goes first
};

}  // namespace vantor::qt
