#pragma once
// The keychain as the command line hands it to the app: it reports every write
// and removal of the refresh token, and `login` can hide a stored token so that
// the app signs in anew instead of refreshing.
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <set>
#include <string>
#include <string_view>

#include "platform/EventLoop.h"
#include "platform/Stores.h"

namespace vantor::cli {

class WatchedSecrets final : public platform::SecretStore {
public:
    WatchedSecrets(platform::SecretStore& inner, platform::EventLoop& loop) : inner_(inner), loop_(loop) {}

    // Reads of this key answer "nothing stored" without asking the keychain.
    void hide(std::string key) { hidden_ = std::move(key); }

    // Asks the keychain for this key now, so that its round trip overlaps the rest of the
    // start-up; the app's own first read of the key then gets that answer, unless the app
    // wrote or removed the key before it.
    void prefetch(std::string key);

    // Told after the app has received the answer of a read, write or removal.
    std::function<void(std::string_view key, const platform::SecretResult&)> onRead;
    std::function<void(std::string_view key, const platform::SecretResult&)> onWritten;
    std::function<void(std::string_view key, const platform::SecretResult&)> onRemoved;

    // Writes and removals asked for and not yet answered: the process must not end before them.
    int pending() const { return pending_; }
    // True while a write of this key is on its way.
    bool writing(std::string_view key) const { return writing_.contains(key); }
    // Told whenever pending() drops to 0.
    std::function<void()> onSettled;

    // True once the app has asked to read this key.
    bool asked(std::string_view key) const { return asked_.contains(key); }

    void read(std::string_view key, std::function<void(platform::SecretResult)> done) override;
    void write(std::string_view key, std::string_view value, std::function<void(platform::SecretResult)> done) override;
    void remove(std::string_view key, std::function<void(platform::SecretResult)> done) override;

private:
    platform::SecretStore& inner_;
    platform::EventLoop& loop_;
    std::string hidden_;
    std::set<std::string, std::less<>> asked_;
    std::multiset<std::string, std::less<>> writing_;
    struct Prefetch {
        std::string key;
        std::optional<platform::SecretResult> answer;
        std::vector<std::function<void(platform::SecretResult)>> waiting;
    };
    std::shared_ptr<Prefetch> prefetch_;
    int pending_ = 0;
    void dropPrefetch(std::string_view key);
    void settle();
};

}  // namespace vantor::cli
