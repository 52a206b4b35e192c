/*
 * Reads an application bundle's version and build texts, with the caller's fallbacks for unusable
 * ones, and derives the display strings and the parsed version from the stored texts.
 */
#include "VyraKit/System/VyraAppVersion.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <fmt/format.h>

#include "VyraKit/Localization/TextNormalization.hpp"

namespace vyra {
namespace {

std::string infoText(const host::Bundle& bundle, std::string_view key, std::string_view fallback) {
    const auto value = bundle.infoString(key);
    // Trimming comes before the test for emptiness, so a value of white space alone counts as
    // absent: "  " gives the fallback, while " 1.4.2\n" gives "1.4.2".
    std::string text = value ? host::trimmingWhitespaceAndNewlines(*value) : std::string();
    return text.empty() ? std::string(fallback) : text;
}

}  // namespace

VyraAppVersion VyraAppVersion::current(const host::Bundle& bundle, std::string_view fallbackVersion,
                                       std::string_view fallbackBuild) {
    return {infoText(bundle, "CFBundleShortVersionString", fallbackVersion),
            infoText(bundle, "CFBundleVersion", fallbackBuild)};
}

VyraAppVersion VyraAppVersion::current(const std::optional<host::Bundle>& bundle, std::string_view fallbackVersion,
                                       std::string_view fallbackBuild) {
    if (bundle) return current(*bundle, fallbackVersion, fallbackBuild);
    return {std::string(fallbackVersion), std::string(fallbackBuild)};
}

std::string VyraAppVersion::tag() const { return "v" + shortVersion; }

std::string VyraAppVersion::detailedDisplay() const { return fmt::format("v{} ({})", shortVersion, buildNumber); }

// Parsed from shortVersion alone, on each call; the build number has no part in the result, and a
// fallback version is parsed like one from the bundle.
std::optional<VyraSemVer> VyraAppVersion::semVer() const { return VyraSemVer::parsing(shortVersion); }

}  // namespace vyra
