#include "cli/WatchedSecrets.h"

namespace vantor::cli {

void WatchedSecrets::read(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    asked_.emplace(key);
    auto answer = [this, key = std::string(key), done = std::move(done)](platform::SecretResult result) {
        done(result);
        if (onRead)
            onRead(key, result);
    };
    if (!hidden_.empty() && key == hidden_) {
        loop_.post([answer = std::move(answer)] { answer(platform::SecretResult{}); });
        return;
    }
    inner_.read(key, std::move(answer));
}

void WatchedSecrets::write(std::string_view key, std::string_view value,
                           std::function<void(platform::SecretResult)> done)
{
    ++pending_;
    writing_.emplace(key);
    inner_.write(key, value, [this, key = std::string(key), done = std::move(done)](platform::SecretResult result) {
        writing_.erase(writing_.find(key));
        done(result);
        if (onWritten)
            onWritten(key, result);
        settle();
    });
}

void WatchedSecrets::remove(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    ++pending_;
    inner_.remove(key, [this, key = std::string(key), done = std::move(done)](platform::SecretResult result) {
        done(result);
        if (onRemoved)
            onRemoved(key, result);
        settle();
    });
}

void WatchedSecrets::settle()
{
    if (--pending_ == 0 && onSettled)
        onSettled();
}

}  // namespace vantor::cli
