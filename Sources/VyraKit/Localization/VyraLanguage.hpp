#pragma once
// The interface language of every application built on the kit.
//
// A language behaves like an enumeration (`VyraLanguage::de`, `switch (language)`, comparisons) and
// also carries the derived members and the static operations of the language in effect.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

class VyraLanguage {
public:
    enum Value : std::uint8_t {
        ar, az, bg, ca, cs, da, de, el, en, es, fa, fi, fr, he, hi, hr, hu, id, it,
        ja, ko, ms, nb, nl, pl, ptBR, ptPT, ro, ru, sk, sv, th, tr, uk, vi, zhHans, zhHant
    };
    static constexpr std::size_t caseCount = 37;

    // User-defaults key of the stored preference: a language code or "system".
    static constexpr std::string_view defaultsKey = "com.brantovel.preferredLanguage";
    static constexpr std::string_view systemPreferenceCode = "system";

    // English, so that a record holding a language can be default-constructed before decoding.
    constexpr VyraLanguage() noexcept = default;
    constexpr VyraLanguage(Value value) noexcept : value_(value) {}
    constexpr operator Value() const noexcept { return value_; }

    // The language code ("de", "pt-BR", "zh-Hant"), which also identifies the language (a member named
    // `id` would clash with the Indonesian case).
    std::string_view rawValue() const;
    std::string_view nativeName() const;
    std::string_view englishName() const;
    // "Deutsch (German)"; the native name alone when both names are the same.
    std::string displayName() const;
    std::string shortCode() const;
    bool isRTL() const;
    // The language whose pack fills the gaps of this one's (pt-PT → pt-BR, zh-Hant → zh-Hans).
    std::optional<VyraLanguage> fallbackParent() const;

    static const std::array<VyraLanguage, caseCount>& allCases();
    // All languages by English name, case-insensitively under the localized order of names.
    static std::vector<VyraLanguage> sortedCases();
    // The language with exactly this code.
    static std::optional<VyraLanguage> fromRawValue(std::string_view code);

    // The language in effect: the stored preference, else the system's.
    static VyraLanguage current();
    // The first of the system's preferred languages that is supported; English when none is.
    static VyraLanguage systemResolved();
    static VyraLanguage resolve(const std::vector<std::string>& tags);
    // Maps a platform locale tag ("en_GB", "zh-Hant-TW", "iw") to a supported language.
    static std::optional<VyraLanguage> match(std::string_view tag);

    // The stored preference; while a choice of this run could not be stored, that choice.
    static std::string storedPreferenceCode();
    static bool isFollowingSystem();
    // Why the preference in effect lasts only for this run: the reason its storing failed. None once a later
    // choice is stored.
    static std::optional<std::string> unkeptPreferenceReason();
    // Stores the language (unless persistence is suppressed), preloads its pack and announces it. Never
    // throws: a preference that cannot be written still holds for this run (unkeptPreferenceReason).
    static void setCurrent(VyraLanguage language);
    // Stores "system", preloads the system language's pack and announces it; never throws, as setCurrent.
    static void setFollowSystem();
    // Follows the system, then runs `body` with persistence suppressed, so language changes made by
    // `body` are announced but leave "system" stored.
    static void applyFollowSystem(const std::function<void()>& body);

private:
    Value value_ = en;
};

// Posted on the default notification centre with the new VyraLanguage as object.
inline constexpr std::string_view vyraLanguageDidChange = "com.brantovel.languageDidChange";

// A language is written as its code; reading is tolerant (an unknown or empty code, "system" or a
// value that is not a string gives the system language).
void toJson(host::Json& out, const VyraLanguage& language);
void fromJson(const host::Json& in, VyraLanguage& language);

// The explicit-or-system choice shown by language menus.
class VyraLanguageSelection {
public:
    static VyraLanguageSelection explicitLanguage(VyraLanguage language) { return VyraLanguageSelection(language); }
    static VyraLanguageSelection system() { return VyraLanguageSelection(std::nullopt); }

    // `system` while the stored preference is "system", else the language in effect.
    static VyraLanguageSelection current();

    bool isSystem() const { return !language_; }
    // The carried language; empty for `system`.
    std::optional<VyraLanguage> language() const { return language_; }
    VyraLanguage resolvedLanguage() const;

    friend bool operator==(const VyraLanguageSelection&, const VyraLanguageSelection&) = default;

private:
    explicit VyraLanguageSelection(std::optional<VyraLanguage> language) : language_(language) {}
    std::optional<VyraLanguage> language_;
};

}  // namespace vyra

template <>
struct std::hash<vyra::VyraLanguage> {
    std::size_t operator()(vyra::VyraLanguage language) const noexcept {
        return std::hash<int>{}(static_cast<int>(static_cast<vyra::VyraLanguage::Value>(language)));
    }
};

template <>
struct std::hash<vyra::VyraLanguageSelection> {
    std::size_t operator()(const vyra::VyraLanguageSelection& selection) const noexcept {
        const auto language = selection.language();
        return language ? std::hash<vyra::VyraLanguage>{}(*language) : 0x5157u;
    }
};
