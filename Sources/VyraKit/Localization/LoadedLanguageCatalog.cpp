/*
 * Builds a searchable catalog from a language's strings and templates, and looks texts up in it.
 * Each compiled template is filed under the first or last characters of its pattern, and lookup
 * cuts the same characters from the text to find the bucket. Both sides must therefore cut alike.
 */
#include "VyraKit/Localization/LoadedLanguageCatalog.hpp"

#include <algorithm>

#include "VyraKit/Localization/Utf8Characters.hpp"

namespace vyra {
namespace {

std::optional<std::string> applyBucket(const TextMap<std::vector<CompiledTemplate>>& buckets, std::string_view bucket,
                                       std::string_view text) {
    const auto found = buckets.find(bucket);
    if (found == buckets.end()) return std::nullopt;
    // The first match wins, so the order of the list decides between templates.
    for (const auto& compiled : found->second) {
        if (auto result = compiled.apply(text)) return result;
    }
    return std::nullopt;
}

std::optional<std::string> nonEmptyEntry(const TextMap<std::string>& strings, std::string_view key) {
    const auto found = strings.find(key);
    // An empty entry counts as missing, so that lookup goes on to its next step.
    if (found == strings.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

}  // namespace

LoadedLanguageCatalog LoadedLanguageCatalog::build(const std::map<std::string, std::string>& strings,
                                                   const std::map<std::string, std::string>& templates) {
    LoadedLanguageCatalog catalog;
    for (const auto& [key, value] : strings) {
        if (!value.empty()) catalog.strings.emplace(key, value);
    }
    for (const auto& [pattern, translation] : templates) {
        if (translation.empty()) continue;
        auto compiled = CompiledTemplate::compile(pattern, translation);
        if (!compiled) continue;
        // These views point into `compiled`; the bucket key is copied from them before push_back
        // moves the template away.
        const std::string_view head = compiled->sourceLiterals.front();
        const std::string_view tail = compiled->sourceLiterals.back();
        // "Deleted {0} files" is filed under "Del", and "{0} files" under "les". "{0} of {1}" has
        // two empty ends and is left out.
        if (characterCount(head) >= 2) {
            catalog.byPrefix[std::string(firstCharacters(head, 3))].push_back(std::move(*compiled));
        } else if (characterCount(tail) >= 2) {
            catalog.bySuffix[std::string(lastCharacters(tail, 3))].push_back(std::move(*compiled));
        }
    }
    const auto heaviestFirst = [](const CompiledTemplate& a, const CompiledTemplate& b) {
        return a.literalWeight > b.literalWeight;
    };
    for (auto* buckets : {&catalog.byPrefix, &catalog.bySuffix}) {
        // Stable sorting keeps templates of equal weight in the map's pattern order.
        for (auto& [bucket, list] : *buckets) std::stable_sort(list.begin(), list.end(), heaviestFirst);
    }
    return catalog;
}

const std::shared_ptr<const LoadedLanguageCatalog>& LoadedLanguageCatalog::empty() {
    static const auto catalog = std::make_shared<const LoadedLanguageCatalog>();
    return catalog;
}

std::optional<std::string> LoadedLanguageCatalog::lookup(std::optional<std::string_view> key,
                                                         std::string_view en) const {
    if (key) {
        if (auto found = nonEmptyEntry(strings, *key)) return found;
    }
    if (auto found = nonEmptyEntry(strings, en)) return found;
    // A match needs at least 2 literal characters and a non-empty capture, so shorter texts cannot
    // have one.
    if (characterCount(en) <= 2) return std::nullopt;
    // Length 2 finds templates whose end piece has just 2 characters. Weight ranks only within a
    // bucket: a prefix match beats a heavier suffix one.
    for (const std::size_t length : {3, 2}) {
        if (auto result = applyBucket(byPrefix, firstCharacters(en, length), en)) return result;
    }
    for (const std::size_t length : {3, 2}) {
        if (auto result = applyBucket(bySuffix, lastCharacters(en, length), en)) return result;
    }
    return std::nullopt;
}

}  // namespace vyra
