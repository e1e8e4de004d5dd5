#pragma once
// The stored refresh token: kept in the protected credential store under the entry of the token
// endpoint and client it belongs to, read once at construction and remembered, so that no handler
// ever waits on the keychain.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Alive.h"
#include "platform/Stores.h"

namespace vantor::account {

// The app's view of the stored refresh token, with the move of a plain-store value.
class RefreshToken {
public:
    // `entry`: the keychain entry of this configuration's sign-in (core::signInEntry).
    RefreshToken(platform::SettingsStore& settings, platform::SecretStore& secrets, std::string entry);

    // The keychain has answered (or a plain value was found): token() is the stored token.
    bool known() const { return known_; }
    const std::optional<std::string>& token() const { return token_; }

    // Runs `then` now when the token is known, otherwise once the keychain answers.
    void whenKnown(std::function<void()> then);

    // A sign-in brought a (new) refresh token. If the keychain cannot keep it, it is kept in
    // memory for this launch only and never written anywhere else. `written` runs once the
    // keychain has answered the write.
    void store(const std::string& token, std::function<void()> written = {});
    // Sign-out: forgotten here at once, and removed from the keychain while `lock` is held, so
    // that no other process of the app removes the same item at that moment (libsecret then
    // answers one of the two removals twice: GLib-GIO-CRITICAL ... g_task_return_boolean). A
    // sign-in of this process's own before the lock is held stays.
    void forget(platform::RefreshLock& lock);

    // Reads the keychain again: another process may have kept a newer token since this one read
    // it (a provider that rotates tokens). A keychain that cannot be read leaves the token as
    // it was. `then` runs once it has answered.
    void reread(std::function<void()> then);
    // The provider refused `rejected`: forgotten only while the keychain still holds it; a token
    // another process kept meanwhile stays, and becomes this one's. `decided` runs once that is
    // known (and the removal, if any, asked for), `done` once the keychain has answered it all.
    void forgetRejected(const std::string& rejected, std::function<void()> decided, std::function<void()> done);

    // True once per launch, after the keychain failed to keep a token: the user must be told
    // that the next launch signs in again.
    bool takeNotSavedNotice();
    // Told when the keychain's refusal arrives, which may be after the collage is shown.
    void setOnNotSaved(std::function<void()> onNotSaved) { onNotSaved_ = std::move(onNotSaved); }

private:
    void answered(std::optional<std::string> token);
    void writeAnswered(const platform::SecretResult& result);

    platform::SettingsStore& settings_;
    platform::SecretStore& secrets_;
    std::string entry_;
    bool known_ = false;
    std::optional<std::string> token_;
    std::vector<std::function<void()>> waiting_;
    bool notSaved_ = false;
    bool told_ = false;
    std::function<void()> onNotSaved_;
    core::Alive alive_;  // last: dropped first
};

}  // namespace vantor::account
