/*
 * Answers questions about a language from one constant table whose row number is the enumeration
 * value. The accessors index that table directly, while lookup by code scans it. Display names,
 * short codes and the sorted list are derived from its columns on each call. Reading from JSON
 * ties these to the tag matching and the system language, so that decoding a language always ends
 * with a supported one unless the JSON layer throws.
 */
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/LocalizedCompare.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"

namespace vyra {
namespace {

// The views point at string literals, so the accessors can hand them out without copying and they
// stay valid for the whole run.
struct LanguageRow {
    VyraLanguage::Value value;
    std::string_view code;
    std::string_view nativeName;
    std::string_view englishName;
    bool rightToLeft;
};

// Declaration order is the order of allCases and of exact-code matching.
constexpr LanguageRow kLanguages[VyraLanguage::caseCount] = {
    {VyraLanguage::ar, "ar", "العربية", "Arabic", true},
    {VyraLanguage::az, "az", "Azərbaycanca", "Azerbaijani", false},
    {VyraLanguage::bg, "bg", "Български", "Bulgarian", false},
    {VyraLanguage::ca, "ca", "Català", "Catalan", false},
    {VyraLanguage::cs, "cs", "Čeština", "Czech", false},
    {VyraLanguage::da, "da", "Dansk", "Danish", false},
    {VyraLanguage::de, "de", "Deutsch", "German", false},
    {VyraLanguage::el, "el", "Ελληνικά", "Greek", false},
    {VyraLanguage::en, "en", "English", "English", false},
    {VyraLanguage::es, "es", "Español", "Spanish", false},
    {VyraLanguage::fa, "fa", "فارسی", "Persian", true},
    {VyraLanguage::fi, "fi", "Suomi", "Finnish", false},
    {VyraLanguage::fr, "fr", "Français", "French", false},
    {VyraLanguage::he, "he", "עברית", "Hebrew", true},
    {VyraLanguage::hi, "hi", "हिन्दी", "Hindi", false},
    {VyraLanguage::hr, "hr", "Hrvatski", "Croatian", false},
    {VyraLanguage::hu, "hu", "Magyar", "Hungarian", false},
    {VyraLanguage::id, "id", "Bahasa Indonesia", "Indonesian", false},
    {VyraLanguage::it, "it", "Italiano", "Italian", false},
    {VyraLanguage::ja, "ja", "日本語", "Japanese", false},
    {VyraLanguage::ko, "ko", "한국어", "Korean", false},
    {VyraLanguage::ms, "ms", "Bahasa Melayu", "Malay", false},
    {VyraLanguage::nb, "nb", "Norsk Bokmål", "Norwegian Bokmål", false},
    {VyraLanguage::nl, "nl", "Nederlands", "Dutch", false},
    {VyraLanguage::pl, "pl", "Polski", "Polish", false},
    {VyraLanguage::ptBR, "pt-BR", "Português (Brasil)", "Portuguese (Brazil)", false},
    {VyraLanguage::ptPT, "pt-PT", "Português (Portugal)", "Portuguese (Portugal)", false},
    {VyraLanguage::ro, "ro", "Română", "Romanian", false},
    {VyraLanguage::ru, "ru", "Русский", "Russian", false},
    {VyraLanguage::sk, "sk", "Slovenčina", "Slovak", false},
    {VyraLanguage::sv, "sv", "Svenska", "Swedish", false},
    {VyraLanguage::th, "th", "ไทย", "Thai", false},
    {VyraLanguage::tr, "tr", "Türkçe", "Turkish", false},
    {VyraLanguage::uk, "uk", "Українська", "Ukrainian", false},
    {VyraLanguage::vi, "vi", "Tiếng Việt", "Vietnamese", false},
    {VyraLanguage::zhHans, "zh-Hans", "简体中文", "Chinese (Simplified)", false},
    {VyraLanguage::zhHant, "zh-Hant", "繁體中文", "Chinese (Traditional)", false},
};

// Evaluated at compile time because row() uses the enumeration value as an index: with two rows
// swapped, a language would silently take the other's code, names and writing direction.
constexpr bool tableFollowsDeclarationOrder() {
    for (std::size_t i = 0; i < VyraLanguage::caseCount; ++i) {
        if (static_cast<std::size_t>(kLanguages[i].value) != i) return false;
    }
    return true;
}
static_assert(tableFollowsDeclarationOrder(), "the language table must list the cases in declaration order");

// Valid only for values below caseCount, since the index is not checked; the inner cast uses the
// class's conversion to Value.
const LanguageRow& row(VyraLanguage language) {
    return kLanguages[static_cast<std::size_t>(static_cast<VyraLanguage::Value>(language))];
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

}  // namespace

std::string_view VyraLanguage::rawValue() const { return row(*this).code; }
std::string_view VyraLanguage::nativeName() const { return row(*this).nativeName; }
std::string_view VyraLanguage::englishName() const { return row(*this).englishName; }
bool VyraLanguage::isRTL() const { return row(*this).rightToLeft; }

std::string VyraLanguage::displayName() const {
    const auto native = nativeName();
    const auto english = englishName();
    // Case folding covers all of Unicode, not just ASCII, so names that differ only in case count
    // as the same. For en this gives "English" instead of "English (English)".
    if (unicode(native).caseCompare(unicode(english), U_FOLD_CASE_DEFAULT) == 0) return std::string(native);
    std::string out(native);
    out += " (";
    out += english;
    out += ")";
    return out;
}

// The listed cases are those whose upper-cased code would be longer or name a script: the default
// would turn pt-BR into "PT-BR" and zh-Hans into "ZH-HANS". Any other language takes the default,
// as "de" becomes "DE".
std::string VyraLanguage::shortCode() const {
    switch (value_) {
        case ptBR: return "PT";
        case ptPT: return "PT-PT";
        case zhHans: return "ZH";
        case zhHant: return "ZH-TW";
        default: return uppercasedAscii(rawValue());
    }
}

// The chain is one step long: ptBR and zhHans have no parent themselves. The localization store
// relies on this and asks for a parent only once, so a longer chain would need a loop there.
std::optional<VyraLanguage> VyraLanguage::fallbackParent() const {
    switch (value_) {
        case ptPT: return VyraLanguage(ptBR);
        case zhHant: return VyraLanguage(zhHans);
        default: return std::nullopt;
    }
}

const std::array<VyraLanguage, VyraLanguage::caseCount>& VyraLanguage::allCases() {
    // Built on the first call, which C++ makes thread-safe for a local static, and never changed
    // afterwards, so the returned reference can be kept.
    static const auto cases = [] {
        std::array<VyraLanguage, caseCount> out{};
        for (std::size_t i = 0; i < caseCount; ++i) out[i] = kLanguages[i].value;
        return out;
    }();
    return cases;
}

std::vector<VyraLanguage> VyraLanguage::sortedCases() {
    std::vector<VyraLanguage> out(allCases().begin(), allCases().end());
    // The stable sort leaves names that compare as equal in table order, which keeps the menu
    // order the same from call to call.
    std::stable_sort(out.begin(), out.end(), [](VyraLanguage a, VyraLanguage b) {
        return host::localizedStandardCompare(a.englishName(), b.englishName()) < 0;
    });
    return out;
}

// The comparison is case-sensitive and takes the text as it is: "pt-BR" is found, "pt-br" and
// "pt_BR" are not. Callers with looser input go on to match().
std::optional<VyraLanguage> VyraLanguage::fromRawValue(std::string_view code) {
    for (const auto& language : kLanguages) {
        if (language.code == code) return VyraLanguage(language.value);
    }
    return std::nullopt;
}

void toJson(host::Json& out, const VyraLanguage& language) { out = std::string(language.rawValue()); }

void fromJson(const host::Json& in, VyraLanguage& language) {
    // A value that is not a string becomes empty text here, so it takes the system branch below
    // instead of failing the record that holds it.
    const std::string text = in.is_string() ? host::trimmingWhitespaceAndNewlines(in.get_ref<const std::string&>()) : "";
    if (text.empty() || equalsIgnoringAsciiCase(text, VyraLanguage::systemPreferenceCode)) {
        language = VyraLanguage::systemResolved();
        return;
    }
    // The exact code settles the form that toJson writes; match() then accepts platform tags such
    // as "de_AT" or "iw". A tag that neither knows gives the system language.
    if (const auto exact = VyraLanguage::fromRawValue(text)) {
        language = *exact;
    } else {
        language = VyraLanguage::match(text).value_or(VyraLanguage::systemResolved());
    }
}

}  // namespace vyra
