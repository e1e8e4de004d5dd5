#include "account/RefreshToken.h"

namespace vantor::account {
namespace {
constexpr const char* kKey = "refresh";
}

RefreshToken::RefreshToken(platform::SettingsStore& settings, platform::SecretStore& secrets)
    : settings_(settings), secrets_(secrets)
{
    // A token left in the plain store is moved into the keychain; the plain copy goes at once,
    // whatever the keychain answers, since a credential must not stay in the clear.
    if (std::optional<std::string> plain = settings_.read(kKey); plain && !plain->empty()) {
        known_ = true;
        token_ = *plain;
        secrets_.write(kKey, *plain, alive_.guard([this](platform::SecretResult result) { writeAnswered(result); }));
        settings_.remove(kKey);
        settings_.flush();
        return;
    } else if (plain) {
        settings_.remove(kKey);
        settings_.flush();
    }
    secrets_.read(kKey, alive_.guard([this](platform::SecretResult result) {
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

void RefreshToken::store(const std::string& token)
{
    const bool wasKnown = known_;
    token_ = token;
    known_ = true;
    secrets_.write(kKey, token, alive_.guard([this](platform::SecretResult result) { writeAnswered(result); }));
    if (!wasKnown) {
        std::vector<std::function<void()>> waiting;
        waiting.swap(waiting_);
        for (auto& then : waiting) then();
    }
}

void RefreshToken::forget()
{
    token_.reset();
    known_ = true;
    secrets_.remove(kKey, [](platform::SecretResult) {});
}

void RefreshToken::writeAnswered(const platform::SecretResult& result)
{
    if (result.status != platform::SecretStatus::Ok) notSaved_ = true;
}

bool RefreshToken::takeNotSavedNotice()
{
    if (!notSaved_ || told_) return false;
    told_ = true;
    return true;
}

}  // namespace vantor::account
