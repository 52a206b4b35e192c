#pragma once
// Texts in the interface language: a custom override table that applies to every language, and the
// language packs of the languages other than English and Turkish, loaded once per language from a
// fixed list of folders and kept.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VyraKit/Localization/LoadedLanguageCatalog.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

class VyraLocalizationStore {
public:
    // The process-wide store behind vyraText.
    static VyraLocalizationStore& shared();

    // A separate store with its own cache; `searchDirectories` are its registered pack folders,
    // highest priority first.
    explicit VyraLocalizationStore(std::vector<std::filesystem::path> searchDirectories = {});
    VyraLocalizationStore(const VyraLocalizationStore&) = delete;
    VyraLocalizationStore& operator=(const VyraLocalizationStore&) = delete;

    std::string resolve(std::optional<std::string_view> key, std::string_view en, std::string_view tr,
                        VyraLanguage language);
    std::string string(std::string_view key, std::string_view en, std::string_view tr, VyraLanguage language);

    // Loads and keeps the pack of a language other than English and Turkish.
    void preloadIfNeeded(VyraLanguage language);
    // Whether the language's texts are its own: English and Turkish always, another language when its pack (or its
    // fallback language's) holds any text; else every text is shown in English.
    bool hasOwnTexts(VyraLanguage language);
    // Puts the folder first among the registered ones (unless it is already registered) and
    // forgets every loaded pack.
    void registerSearchDirectory(const std::filesystem::path& folder);
    // Replaces the custom overrides with the strings of a pack file. Throws the reading,
    // decompression or decoding error and then keeps the previous overrides.
    void loadJSONPack(const std::filesystem::path& file);
    void clearCustomPack();
    void reloadCatalogs();

    // The pack folders, highest priority first: the registered ones, the custom packs folder, the
    // bundle's "Localizations", the shared localizations folder, and the kit's own packs.
    std::vector<std::filesystem::path> candidateDirectories() const;
    static std::filesystem::path sharedSuiteLocalizationsDirectory();
    static std::filesystem::path customLanguagePacksDirectory();

private:
    std::shared_ptr<const LoadedLanguageCatalog> catalog(VyraLanguage language);
    std::shared_ptr<const LoadedLanguageCatalog> loadCatalogFromDisk(std::string_view code) const;

    mutable std::mutex lock_;
    TextMap<std::string> customOverrides_;
    std::map<VyraLanguage, std::shared_ptr<const LoadedLanguageCatalog>> loadedCatalogs_;
    std::vector<std::filesystem::path> extraSearchDirectories_;
};

}  // namespace vyra
