#include "cli/WatchedSecrets.h"

namespace vantor::cli {

void WatchedSecrets::read(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    asked_.emplace(key);
    auto answer = [this, key = std::string(key), done = std::move(done)](const platform::SecretResult& result) {
        done(result);
        if (onRead) onRead(key, result);
    };
    if (!hidden_.empty() && key == hidden_) {
        loop_.post([answer = std::move(answer)] { answer(platform::SecretResult{}); });
        return;
    }
    if (prefetch_ && prefetch_->key == key) {
        // Answered once, from the read made at start-up; later reads ask the keychain again.
        auto fetched = std::move(prefetch_);
        if (fetched->answer)
            loop_.post([answer = std::move(answer), result = *fetched->answer] { answer(result); });
        else
            fetched->waiting.push_back(std::move(answer));
        return;
    }
    inner_.read(key, std::move(answer));
}

void WatchedSecrets::prefetch(std::string key)
{
    // Shared with the callback below, because read() may take the record out of prefetch_ before
    // the answer comes; callers parked in it must outlive that.
    auto fetch = std::make_shared<Prefetch>();
    fetch->key = std::move(key);
    prefetch_ = fetch;
    inner_.read(fetch->key, [fetch](const platform::SecretResult& result) {
        // The answer arrives as its own event; whoever asked meanwhile gets it now.
        fetch->answer = result;
        for (auto& waiting : fetch->waiting) waiting(result);
        fetch->waiting.clear();
    });
}

void WatchedSecrets::write(std::string_view key, std::string_view value,
                           std::function<void(platform::SecretResult)> done)
{
    dropPrefetch(key);
    ++pending_;
    writing_.emplace(key);
    inner_.write(key, value,
                 [this, key = std::string(key), done = std::move(done)](const platform::SecretResult& result) {
                     writing_.erase(writing_.find(key));
                     done(result);
                     if (onWritten) onWritten(key, result);
                     settle();
                 });
}

void WatchedSecrets::remove(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    dropPrefetch(key);
    ++pending_;
    inner_.remove(key, [this, key = std::string(key), done = std::move(done)](const platform::SecretResult& result) {
        done(result);
        if (onRemoved) onRemoved(key, result);
        settle();
    });
}

void WatchedSecrets::dropPrefetch(std::string_view key)
{
    // The app changes the key before it read it (a plain-store token moving in): the answer of
    // the start-up's read is older than that, so the next read asks the keychain, which takes
    // its jobs in order and answers after the change.
    if (prefetch_ && prefetch_->key == key) prefetch_.reset();
}

void WatchedSecrets::settle()
{
    // Runs after the callbacks, so a write started inside one is already counted: 1 rises to 2,
    // then falls to 1, and onSettled waits.
    if (--pending_ == 0 && onSettled) onSettled();
}

}  // namespace vantor::cli
