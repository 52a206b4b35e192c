#pragma once
// Puts the language preference and the system language list into a known state for one test.

#include <optional>
#include <string>

#include "HostPlatform/NotificationCenter.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace kittest {

class ScopedLanguageEnvironment {
public:
    // `systemLocale` becomes LANG; LANGUAGE, LC_ALL and LC_MESSAGES are cleared. No preference is stored.
    explicit ScopedLanguageEnvironment(std::optional<std::string> systemLocale = std::nullopt)
        : language_("LANGUAGE", std::nullopt),
          all_("LC_ALL", std::nullopt),
          messages_("LC_MESSAGES", std::nullopt),
          lang_("LANG", std::move(systemLocale)) {
        removeStoredPreference();
    }
    ~ScopedLanguageEnvironment() { removeStoredPreference(); }

    static void storePreference(const std::string& value) {
        host::UserDefaults::standard().setString(std::string(vyra::VyraLanguage::defaultsKey), value);
        languageChangedElsewhere();
    }
    static std::optional<std::string> storedPreference() {
        return host::UserDefaults::standard().string(std::string(vyra::VyraLanguage::defaultsKey));
    }
    // What another part of the program does after changing the preference or the environment.
    static void languageChangedElsewhere() {
        host::NotificationCenter::shared().post(std::string(vyra::vyraLanguageDidChange));
    }

private:
    static void removeStoredPreference() {
        host::UserDefaults::standard().remove(std::string(vyra::VyraLanguage::defaultsKey));
        languageChangedElsewhere();
    }

    testsupport::ScopedEnv language_;
    testsupport::ScopedEnv all_;
    testsupport::ScopedEnv messages_;
    testsupport::ScopedEnv lang_;
};

}  // namespace kittest
