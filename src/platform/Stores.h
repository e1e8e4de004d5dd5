#pragma once
// Persistent storage: the plain settings store "settings" and the protected
// credential store (the OS keychain) that holds the refresh token.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::platform {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> read(std::string_view key) const = 0;  // absent: nullopt
    virtual void write(std::string_view key, std::string_view value) = 0;
    virtual void remove(std::string_view key) = 0;
    virtual bool flush() = 0;  // false: the write did not reach the disk
};

enum class SecretStatus {
    Ok,           // done (a read may still find nothing)
    Unavailable,  // no keychain service answers on this machine
    Failed,       // the keychain answered with an error
};

struct SecretResult {
    SecretStatus status = SecretStatus::Ok;
    std::optional<std::string> value;  // reads only
};

// Asynchronous: every call answers later, as an event.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual void read(std::string_view key, std::function<void(SecretResult)> done) = 0;
    virtual void write(std::string_view key, std::string_view value, std::function<void(SecretResult)> done) = 0;
    virtual void remove(std::string_view key, std::function<void(SecretResult)> done) = 0;
};

// A lock shared by the app's processes of one user, held while a kept sign-in is refreshed, so
// that two runs never spend one refresh token at once: a provider that rotates refresh tokens
// takes a spent one coming back for a stolen one and ends the grant.
class RefreshLock {
public:
    virtual ~RefreshLock() = default;
    // Takes the lock, waiting while another process holds it; `then` runs later, as an event,
    // once it is held, or when it cannot be had (no lock file, or held for longer than any
    // refresh takes), so that a refresh is never held up for good.
    virtual void acquire(std::function<void()> then) = 0;
    // Lets go of the lock; nothing when it is not held.
    virtual void release() = 0;
};

}  // namespace vantor::platform
