/*
 * Finds the text for a key in a given language. Custom overrides come first, then the English or
 * Turkish text supplied by the caller, then a catalogue merged from pack files, then the parent
 * language's catalogue, and finally English. Catalogues are loaded on first use and cached until a
 * search directory is registered or a reload is requested. lock_ guards the overrides, the extra
 * directories and the cache; it is released before packs are read, because loading takes it again
 * to copy the directory list.
 */
#include "VyraKit/Localization/VyraLocalizationStore.hpp"

#include <algorithm>
#include <exception>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/Localization/LanguagePackFile.hpp"

namespace vyra {
namespace {

struct PackContent {
    std::map<std::string, std::string> strings;
    std::map<std::string, std::string> templates;
};

// An empty value counts as untranslated, so it does not blank a text already merged from a folder
// of lower priority.
void copyNonEmpty(const std::map<std::string, std::string>& from, std::map<std::string, std::string>& into) {
    for (const auto& [key, value] : from) {
        if (!value.empty()) into[key] = value;
    }
}

// Merges the first usable pack file of `code` in `folder` into `content`.
void mergePackFrom(const std::filesystem::path& folder, std::string_view code, PackContent& content) {
    // The compressed file is preferred, and a folder contributes at most one file: once one is
    // accepted, the other name is not read.
    for (const char* extension : {".json.lzfse", ".json"}) {
        const auto file = folder / (std::string(code) + extension);
        // With an error code, a failed check (a folder without access, for instance) counts as a
        // missing file instead of throwing.
        std::error_code error;
        if (!std::filesystem::exists(file, error)) continue;
        std::string text;
        try {
            text = readLanguagePackFile(file);
        } catch (const std::exception&) {
            continue;  // unreadable or damaged: the next name may do
        }
        // A full pack with neither strings nor templates is not accepted; the same text is then
        // tried as a flat table.
        if (const auto pack = decodeFullPack(text); pack && (!pack->strings.empty() || !pack->templates.empty())) {
            copyNonEmpty(pack->strings, content.strings);
            copyNonEmpty(pack->templates, content.templates);
            return;
        }
        // A flat table ends the search in this folder even when it has no entries; text in neither
        // form moves on to the next extension.
        if (const auto flat = decodeFlatPack(text)) {
            copyNonEmpty(*flat, content.strings);
            return;
        }
    }
}

// Callers hold lock_, and the text is returned as a copy so that it stays valid after they release
// it. An empty override counts as absent and cannot blank a text.
std::optional<std::string> nonEmptyOverride(const TextMap<std::string>& overrides, std::string_view key) {
    const auto found = overrides.find(key);
    if (found == overrides.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

}  // namespace

VyraLocalizationStore& VyraLocalizationStore::shared() {
    static VyraLocalizationStore store;
    return store;
}

VyraLocalizationStore::VyraLocalizationStore(std::vector<std::filesystem::path> searchDirectories)
    : extraSearchDirectories_(std::move(searchDirectories)) {}

// The key is the more specific name, so an override under it wins over one under the English text.
std::string VyraLocalizationStore::resolve(std::optional<std::string_view> key, std::string_view en,
                                           std::string_view tr, VyraLanguage language) {
    {
        // Overrides are consulted before the language is looked at, so a custom pack can replace
        // even English and Turkish texts. The block ends before catalog(), which locks again.
        std::lock_guard guard(lock_);
        if (key) {
            if (auto found = nonEmptyOverride(customOverrides_, *key)) return *found;
        }
        if (auto found = nonEmptyOverride(customOverrides_, en)) return *found;
    }
    if (language == VyraLanguage::en) return std::string(en);
    // Turkish comes from the caller's argument, never from a pack file; an empty one gives the
    // English text.
    if (language == VyraLanguage::tr) return std::string(tr.empty() ? en : tr);
    if (auto found = catalog(language)->lookup(key, en)) return *found;
    // The parent's catalogue is loaded only when the language's own has no answer: a text missing
    // from pt-PT is taken from pt-BR.
    if (const auto parent = language.fallbackParent()) {
        if (auto found = catalog(*parent)->lookup(key, en)) return *found;
    }
    return std::string(en);
}

std::string VyraLocalizationStore::string(std::string_view key, std::string_view en, std::string_view tr,
                                          VyraLanguage language) {
    return resolve(key, en, tr, language);
}

void VyraLocalizationStore::preloadIfNeeded(VyraLanguage language) {
    if (language == VyraLanguage::en || language == VyraLanguage::tr) return;
    // Called only to fill the cache. English and Turkish return earlier because resolve never asks
    // for their catalogues.
    catalog(language);
}

bool VyraLocalizationStore::hasOwnTexts(VyraLanguage language) {
    if (language == VyraLanguage::en || language == VyraLanguage::tr) return true;
    // This compares pointers, not contents: loadCatalogFromDisk returns empty() itself when no
    // folder supplied a text.
    if (catalog(language) != LoadedLanguageCatalog::empty()) return true;
    const auto parent = language.fallbackParent();
    return parent && catalog(*parent) != LoadedLanguageCatalog::empty();
}

void VyraLocalizationStore::registerSearchDirectory(const std::filesystem::path& folder) {
    std::lock_guard guard(lock_);
    // A new folder goes to the front and outranks those registered before it; one already in the
    // list keeps its place.
    if (std::find(extraSearchDirectories_.begin(), extraSearchDirectories_.end(), folder) ==
        extraSearchDirectories_.end()) {
        extraSearchDirectories_.insert(extraSearchDirectories_.begin(), folder);
    }
    // Cleared even for a known folder, so that pack files added to it since are found by the next
    // lookup.
    loadedCatalogs_.clear();
}

void VyraLocalizationStore::loadJSONPack(const std::filesystem::path& file) {
    // Reading and decoding are done before the lock and before any change, so a file that throws
    // leaves the previous overrides in force.
    const std::string text = readLanguagePackFile(file);
    std::map<std::string, std::string> table;
    if (auto flat = decodeFlatPack(text)) {
        table = std::move(*flat);
    } else {
        // Only the plain strings of a full pack become overrides. The new table replaces the old
        // one entirely instead of merging with it.
        table = host::decodeJson<VyraLocalizationPack>(text).strings;
    }
    TextMap<std::string> overrides(table.begin(), table.end());
    std::lock_guard guard(lock_);
    customOverrides_ = std::move(overrides);
}

void VyraLocalizationStore::clearCustomPack() {
    std::lock_guard guard(lock_);
    // Overrides are never merged into the cached catalogues, so those can stay loaded.
    customOverrides_.clear();
}

void VyraLocalizationStore::reloadCatalogs() {
    std::lock_guard guard(lock_);
    // Catalogues already handed out live on through their shared pointers; the next request for a
    // language reads the disk again.
    loadedCatalogs_.clear();
}

std::filesystem::path VyraLocalizationStore::sharedSuiteLocalizationsDirectory() {
    return host::paths::applicationSupport() / "Brantovel" / "Localizations";
}

std::filesystem::path VyraLocalizationStore::customLanguagePacksDirectory() {
    return sharedSuiteLocalizationsDirectory() / "Custom";
}

// Folders are listed from highest to lowest priority: registered ones, the user's custom packs,
// the application's bundle, the shared suite folder and last the source tree. The registered ones
// are copied under the lock because another thread may be adding one.
std::vector<std::filesystem::path> VyraLocalizationStore::candidateDirectories() const {
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard guard(lock_);
        folders = extraSearchDirectories_;
    }
    folders.push_back(customLanguagePacksDirectory());
    if (const auto& bundle = host::Bundle::main()) folders.push_back(bundle->resourcesFolder() / "Localizations");
    folders.push_back(sharedSuiteLocalizationsDirectory());
    folders.push_back(std::filesystem::path(buildpaths::sourceDir) / "Resources" / "Localizations");
    return folders;
}

std::shared_ptr<const LoadedLanguageCatalog> VyraLocalizationStore::catalog(VyraLanguage language) {
    {
        std::lock_guard guard(lock_);
        if (const auto found = loadedCatalogs_.find(language); found != loadedCatalogs_.end()) return found->second;
    }
    // Disk access happens without the lock, so lookups in loaded languages are not held up. Two
    // threads may load the same language at once; each gets a usable catalogue and the later one
    // stays cached.
    auto loaded = loadCatalogFromDisk(language.rawValue());
    std::lock_guard guard(lock_);
    loadedCatalogs_[language] = loaded;
    return loaded;
}

// Folders are merged entry by entry, not file by file: if the custom pack translates only "Save"
// and the bundle both "Save" and "Open", the result has the custom "Save" and the bundle's "Open".
std::shared_ptr<const LoadedLanguageCatalog> VyraLocalizationStore::loadCatalogFromDisk(std::string_view code) const {
    PackContent content;
    const auto folders = candidateDirectories();
    // Lowest priority first, so entries of higher folders replace theirs.
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) mergePackFrom(*folder, code, content);
    // Return the shared empty instance here, not a new catalogue without entries, because
    // hasOwnTexts recognises a language without texts by that pointer.
    if (content.strings.empty() && content.templates.empty()) return LoadedLanguageCatalog::empty();
    return std::make_shared<const LoadedLanguageCatalog>(LoadedLanguageCatalog::build(content.strings, content.templates));
}

}  // namespace vyra
