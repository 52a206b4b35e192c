/*
 * Forwards each lookup to the process-wide store, so overrides and packs loaded there reach every
 * caller.
 */
#include "VyraKit/Localization/VyraText.hpp"

#include "VyraKit/Localization/VyraLocalizationStore.hpp"

namespace vyra {

std::string vyraText(std::string_view en, std::string_view tr, std::optional<std::string_view> key,
                     VyraLanguage language) {
    return VyraLocalizationStore::shared().resolve(key, en, tr, language);
}

}  // namespace vyra
