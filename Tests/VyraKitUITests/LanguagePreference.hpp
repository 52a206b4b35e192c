#pragma once
// The stored language preference and the system's languages, set by a test.

#include <optional>
#include <string>

#include "HostPlatform/UserDefaults.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace testsupport {

// Stores a preference, or removes it given none.
inline void storeLanguagePreference(const std::optional<std::string>& code) {
    auto defaults = host::UserDefaults::standard();
    const std::string key(vyra::VyraLanguage::defaultsKey);
    if (code) {
        defaults.setString(key, *code);
    } else {
        defaults.remove(key);
    }
}

inline std::optional<std::string> storedLanguagePreference() {
    return host::UserDefaults::standard().string(std::string(vyra::VyraLanguage::defaultsKey));
}

// The system's preferred languages, as colon-separated tags ("de:en"), while it lives.
struct SystemLanguages {
    ScopedEnv language;
    ScopedEnv all{"LC_ALL", "C"};
    explicit SystemLanguages(const char* tags) : language("LANGUAGE", tags) {}
};

}  // namespace testsupport
