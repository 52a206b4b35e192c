#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "VyraKit/Localization/CompiledTemplate.hpp"

namespace vyra {

struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;

// The loaded pack of one language: plain translations and templates bucketed by the first (or,
// failing that, last) 2 to 3 characters of their English pattern, most specific first, so that a
// miss costs two map lookups and at most four bucket scans.
struct LoadedLanguageCatalog {
    TextMap<std::string> strings;
    TextMap<std::vector<CompiledTemplate>> byPrefix;
    TextMap<std::vector<CompiledTemplate>> bySuffix;

    // Empty translations are dropped; templates that do not compile or have no end piece of at
    // least 2 characters are dropped.
    static LoadedLanguageCatalog build(const std::map<std::string, std::string>& strings,
                                       const std::map<std::string, std::string>& templates);
    // The one catalog that stands for a language without a pack.
    static const std::shared_ptr<const LoadedLanguageCatalog>& empty();

    // By key, then by the English text, then through the templates.
    std::optional<std::string> lookup(std::optional<std::string_view> key, std::string_view en) const;
};

}  // namespace vyra
