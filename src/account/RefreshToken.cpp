#include "account/RefreshToken.h"

#include "core/AppConfig.h"

namespace vantor::account {
namespace {
// The plain settings store's key of a token from before the keychain.
constexpr std::string_view kPlainKey = "refresh";
}

RefreshToken::RefreshToken(platform::SettingsStore& settings, platform::SecretStore& secrets, std::string entry)
    : settings_(settings), secrets_(secrets), entry_(std::move(entry))
{
    // A token left in the plain store moves into the keychain entry of the configuration in use,
    // where it serves as the stored sign-in from then on; the plain copy goes at once, whatever
    // the keychain answers, since a credential must not stay in the clear.
    if (std::optional<std::string> plain = settings_.read(kPlainKey); plain && !plain->empty()) {
        secrets_.write(entry_, *plain,
                       alive_.guard([this](const platform::SecretResult& result) { writeAnswered(result); }));
        settings_.remove(kPlainKey);
        settings_.flush();
        known_ = true;
        token_ = *plain;
        return;
    } else if (plain) {
        settings_.remove(kPlainKey);
        settings_.flush();
    }
    secrets_.read(entry_, alive_.guard([this](platform::SecretResult result) {
        if (result.status == platform::SecretStatus::Ok && result.value && !result.value->empty()) {
            answered(result.value);
        } else {
            answered(std::nullopt);  // nothing stored, or no keychain to ask: sign in interactively
        }
    }));
}

void RefreshToken::answered(std::optional<std::string> token)
{
    if (known_) return;  // a sign-in already decided
    known_ = true;
    token_ = std::move(token);
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    for (auto& then : waiting) then();
}

void RefreshToken::whenKnown(std::function<void()> then)
{
    if (known_) {
        then();
    } else {
        waiting_.push_back(std::move(then));
    }
}

void RefreshToken::store(const std::string& token, std::function<void()> written)
{
    const bool wasKnown = known_;
    token_ = token;
    known_ = true;
    secrets_.write(entry_, token,
                   alive_.guard([this, written = std::move(written)](const platform::SecretResult& result) {
                       writeAnswered(result);
                       if (written) written();
                   }));
    if (!wasKnown) {
        std::vector<std::function<void()>> waiting;
        waiting.swap(waiting_);
        for (auto& then : waiting) then();
    }
}

void RefreshToken::forget(platform::RefreshLock& lock)
{
    token_.reset();
    known_ = true;
    lock.acquire(alive_.guard([this, &lock] {
        if (token_) return lock.release();
        secrets_.remove(entry_, alive_.guard([&lock](const platform::SecretResult&) { lock.release(); }));
    }));
}

void RefreshToken::reread(std::function<void()> then)
{
    secrets_.read(entry_, alive_.guard([this, then = std::move(then)](const platform::SecretResult& result) {
        if (result.status == platform::SecretStatus::Ok) {
            if (result.value && !result.value->empty())
                token_ = result.value;
            else
                token_.reset();  // signed out, or forgotten, by another process
        }
        then();
    }));
}

void RefreshToken::forgetRejected(const std::string& rejected, std::function<void()> decided,
                                  std::function<void()> done)
{
    secrets_.read(entry_, alive_.guard([this, rejected, decided = std::move(decided),
                                        done = std::move(done)](const platform::SecretResult& result) {
        const bool readable = result.status == platform::SecretStatus::Ok;
        const bool kept = readable && result.value && !result.value->empty();
        if (kept && *result.value != rejected) {
            token_ = result.value;  // kept by another process since: still good
        } else {
            token_.reset();
            if (kept) secrets_.remove(entry_, alive_.guard([done](const platform::SecretResult&) { done(); }));
        }
        decided();
        if (!(kept && *result.value == rejected)) done();  // nothing to remove: done now
    }));
}

void RefreshToken::writeAnswered(const platform::SecretResult& result)
{
    if (result.status == platform::SecretStatus::Ok) return;
    notSaved_ = true;
    if (onNotSaved_) onNotSaved_();
}

bool RefreshToken::takeNotSavedNotice()
{
    if (!notSaved_ || told_) return false;
    told_ = true;
    return true;
}

}  // namespace vantor::account
