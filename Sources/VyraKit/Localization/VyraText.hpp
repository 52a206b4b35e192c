#pragma once
// The one lookup of user-visible text. Every text is written at its point of use in English and
// Turkish; the other interface languages come from language packs.

#include <optional>
#include <string>
#include <string_view>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

// The text for `language` through the shared store: a custom override, the English or Turkish
// literal, the language's pack (plain entries, then templates), its fallback language's pack, and
// finally English. Never fails.
std::string vyraText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     VyraLanguage language);

}  // namespace vyra
