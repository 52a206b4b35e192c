// The stored language preference, the language in effect and its changes.
#include <any>
#include "HostPlatform/UnicodeText.hpp"
#include <atomic>
#include <mutex>
#include <system_error>

#include "HostPlatform/NotificationCenter.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/Localization/VyraLocalizationStore.hpp"

namespace vyra {
namespace {

// While suppressDepth is above 0, setCurrent announces a language without storing it.
struct VyraLanguagePersistenceGuard {
    std::mutex lock;
    std::int64_t suppressDepth = 0;

    static VyraLanguagePersistenceGuard& shared() {
        static VyraLanguagePersistenceGuard guard;
        return guard;
    }
};

// `current` is asked for by every error description, and reading it means reading the defaults
// file, so the answer is kept until the language changes. The low byte holds the language (or
// kNone); the rest is a generation that every invalidation bumps, so an answer computed before an
// invalidation is never kept after it.
class CurrentLanguageCache {
public:
    static CurrentLanguageCache& shared() {
        static CurrentLanguageCache cache;
        return cache;
    }

    template <class Compute>
    VyraLanguage get(Compute compute) {
        std::uint64_t state = state_.load(std::memory_order_acquire);
        if ((state & kValueMask) != kNone) return static_cast<VyraLanguage::Value>(state & kValueMask);
        const VyraLanguage language = compute();
        const std::uint64_t filled = (state & ~kValueMask) | static_cast<std::uint64_t>(VyraLanguage::Value(language));
        state_.compare_exchange_strong(state, filled, std::memory_order_acq_rel);
        return language;
    }

    void invalidate() {
        std::uint64_t state = state_.load(std::memory_order_acquire);
        while (!state_.compare_exchange_weak(state, ((state | kValueMask) + 1) | kNone, std::memory_order_acq_rel)) {
        }
    }

private:
    static constexpr std::uint64_t kValueMask = 0xFF;
    static constexpr std::uint64_t kNone = 0xFF;

    CurrentLanguageCache()
        : observation_(host::NotificationCenter::shared().addObserver(std::string(vyraLanguageDidChange),
                                                                      [this](const host::Notification&) {
                                                                          invalidate();
                                                                      })) {}

    std::atomic<std::uint64_t> state_{kNone};
    host::NotificationCenter::Observation observation_;
};

// A choice the defaults file could not take (a full disk, a broken config folder): it stands in for the stored
// preference until a later choice is stored, so the language chosen is the one in effect for the run.
struct UnkeptPreference {
    std::mutex lock;
    std::optional<std::string> code;
    std::string reason;

    static UnkeptPreference& shared() {
        static UnkeptPreference preference;
        return preference;
    }
};

void storePreference(std::string_view code) {
    auto& unkept = UnkeptPreference::shared();
    try {
        host::UserDefaults::standard().setString(std::string(VyraLanguage::defaultsKey), std::string(code));
        std::lock_guard lock(unkept.lock);
        unkept.code.reset();
    } catch (const std::system_error& error) {
        std::lock_guard lock(unkept.lock);
        unkept.code = std::string(code);
        unkept.reason = error.code().message();
    }
}

void announce(VyraLanguage language) {
    VyraLocalizationStore::shared().preloadIfNeeded(language);
    CurrentLanguageCache::shared().invalidate();
    host::NotificationCenter::shared().post(host::Notification{std::string(vyraLanguageDidChange), language, {}});
}

}  // namespace

std::string VyraLanguage::storedPreferenceCode() {
    {
        auto& unkept = UnkeptPreference::shared();
        std::lock_guard lock(unkept.lock);
        if (unkept.code) return *unkept.code;
    }
    const auto stored = host::UserDefaults::standard().string(std::string(defaultsKey));
    std::string code = stored ? host::trimmingWhitespaceAndNewlines(*stored) : std::string();
    return code.empty() ? std::string(systemPreferenceCode) : code;
}

std::optional<std::string> VyraLanguage::unkeptPreferenceReason() {
    auto& unkept = UnkeptPreference::shared();
    std::lock_guard lock(unkept.lock);
    return unkept.code ? std::optional(unkept.reason) : std::nullopt;
}

bool VyraLanguage::isFollowingSystem() { return equalsIgnoringAsciiCase(storedPreferenceCode(), systemPreferenceCode); }

VyraLanguage VyraLanguage::current() {
    return CurrentLanguageCache::shared().get([] {
        const std::string code = storedPreferenceCode();
        if (equalsIgnoringAsciiCase(code, systemPreferenceCode)) return systemResolved();
        return match(code).value_or(systemResolved());
    });
}

void VyraLanguage::setCurrent(VyraLanguage language) {
    auto& guard = VyraLanguagePersistenceGuard::shared();
    std::int64_t depth = 0;
    {
        std::lock_guard lock(guard.lock);
        depth = guard.suppressDepth;
    }
    if (depth <= 0) storePreference(language.rawValue());
    announce(language);
}

void VyraLanguage::setFollowSystem() {
    storePreference(systemPreferenceCode);
    announce(systemResolved());
}

void VyraLanguage::applyFollowSystem(const std::function<void()>& body) {
    setFollowSystem();
    auto& guard = VyraLanguagePersistenceGuard::shared();
    {
        std::lock_guard lock(guard.lock);
        ++guard.suppressDepth;
    }
    struct Restore {
        VyraLanguagePersistenceGuard& guard;
        ~Restore() {
            std::lock_guard lock(guard.lock);
            if (guard.suppressDepth > 0) --guard.suppressDepth;
        }
    } restore{guard};
    if (body) body();
}

VyraLanguageSelection VyraLanguageSelection::current() {
    if (VyraLanguage::isFollowingSystem()) return system();
    return explicitLanguage(VyraLanguage::current());
}

VyraLanguage VyraLanguageSelection::resolvedLanguage() const {
    return language_ ? *language_ : VyraLanguage::systemResolved();
}

}  // namespace vyra
