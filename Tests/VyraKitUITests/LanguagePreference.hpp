#pragma once
// The stored language preference and the system's languages, set by a test.

#include <optional>
#include <string>

#include "HostPlatform/UserDefaults.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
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

// A config folder that cannot be written (a file stands where the folder should be), as with a full disk, while
// it lives. Afterwards a choice is stored again, so the next tests read the stored preference, and the preference
// stored before is put back.
class UnwritableLanguageStore {
public:
    UnwritableLanguageStore() { writeFile(folder_ / "config", ""); }
    ~UnwritableLanguageStore() {
        config_.reset();
        vyra::VyraLanguage::setFollowSystem();
        storeLanguagePreference(stored_);
    }
    UnwritableLanguageStore(const UnwritableLanguageStore&) = delete;
    UnwritableLanguageStore& operator=(const UnwritableLanguageStore&) = delete;

private:
    std::optional<std::string> stored_ = storedLanguagePreference();
    TempDir folder_{"unwritable-config"};
    std::optional<ScopedEnv> config_{std::in_place, "XDG_CONFIG_HOME", (folder_ / "config").string()};
};

// The system's preferred languages, as colon-separated tags ("de:en"), while it lives.
struct SystemLanguages {
    ScopedEnv language;
    ScopedEnv all{"LC_ALL", "C"};
    explicit SystemLanguages(const char* tags) : language("LANGUAGE", tags) {}
};

}  // namespace testsupport
