/*
 * Reads the message locale variables through one shared filter, so that neither LANGUAGE nor the
 * locale variables can add an empty, C or POSIX entry.
 */
#include "VyraKit/Localization/SystemPreferredLanguages.hpp"

#include <cstdlib>
#include <string_view>

namespace vyra {
namespace {

std::string_view environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a string_view cannot be built from null;
    // callers see unset and empty alike.
    return value ? std::string_view(value) : std::string_view();
}

void appendLocale(std::vector<std::string>& out, std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return;
    out.emplace_back(locale);
}

}  // namespace

std::vector<std::string> systemPreferredLanguages() {
    std::vector<std::string> out;
    std::string_view list = environmentValue("LANGUAGE");
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        appendLocale(out, list.substr(0, colon));
        // npos + 1 would wrap to 0 and repeat the last entry forever, so the list is emptied
        // explicitly.
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string_view value = environmentValue(name);
        if (!value.empty()) {
            appendLocale(out, value);
            // The first variable that is set decides, even if it is filtered out: LC_ALL=C adds
            // nothing and LANG is not consulted.
            break;
        }
    }
    return out;
}

}  // namespace vyra
