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

}  // namespace vantor::platform
