/*
 * Writes one small JSON pack per language code and makes the shared store search their folder.
 */
#include "UISupport/ScopedLanguagePacks.hpp"

#include <system_error>

#include "VyraKit/Localization/VyraLocalizationStore.hpp"

namespace testsupport {

ScopedLanguagePacks::ScopedLanguagePacks(std::initializer_list<std::string> codes) {
    for (const auto& code : codes) writeFile(folder_ / (code + ".json"), R"({"strings":{"Done":"✓ )" + code + R"("}})");
    vyra::VyraLocalizationStore::shared().registerSearchDirectory(folder_.path());
}

ScopedLanguagePacks::~ScopedLanguagePacks() {
    std::error_code ignored;
    // The packs must go before the reload: folder_ is destroyed only after this body, so the store
    // could read them again.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path(), ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
    vyra::VyraLocalizationStore::shared().reloadCatalogs();
}

}  // namespace testsupport
