/*
 * Converts loosely typed property-list values into the types the disk engines use. Numbers are
 * brought into the signed 64-bit range, and lists are accepted only when each element has the
 * wanted type. Absence is reported as an empty optional, so callers choose their own default.
 */
#include "FerrowCore/Engine/DiskUtilityValues.hpp"

#include <cmath>
#include <limits>
#include <type_traits>

#include "HostPlatform/UnicodeText.hpp"

namespace ferrow::diskutil {
namespace {

std::optional<std::int64_t> truncated(double value) {
    // Comes first because each comparison with NaN is false, so it would otherwise reach the cast,
    // which is undefined for it.
    if (std::isnan(value)) return std::nullopt;
    // 2^63 itself is out of range; every double below it converts exactly.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    // The lower bound itself fits, hence the strict comparison here against the inclusive one
    // above. The cast drops the fraction toward zero: -1.9 becomes -1.
    if (value < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> int64Value(const host::PlistValue* value) {
    if (value == nullptr) return std::nullopt;
    // The stored type is matched exactly, with no conversion: text such as "42" gives nothing.
    return std::visit(
        [](const auto& v) -> std::optional<std::int64_t> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int64_t>) {
                return v;
            } else if constexpr (std::is_same_v<V, std::uint64_t>) {
                // Without this check 2^63 would wrap to a negative number and then read as size 0
                // in callers that raise negatives to zero.
                return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                           ? std::numeric_limits<std::int64_t>::max()
                           : static_cast<std::int64_t>(v);
            } else if constexpr (std::is_same_v<V, double>) {
                return truncated(v);
            } else {
                return std::nullopt;
            }
        },
        value->storage());
}

}  // namespace

std::optional<host::PlistValue> parseDocument(const std::vector<std::uint8_t>& bytes) {
    return host::parsePropertyList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::int64_t> number(const host::PlistDictionary& dict, std::string_view key) {
    return int64Value(dict.find(key));
}

std::optional<std::vector<std::string>> textList(const host::PlistDictionary& dict, std::string_view key) {
    const auto* list = dict.array(key);
    if (list == nullptr) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(list->size());
    for (const auto& element : *list) {
        auto value = element.string();
        // One wrong element discards the texts gathered so far. An empty list is still a list and
        // comes back empty, not absent.
        if (!value) return std::nullopt;
        texts.push_back(std::move(*value));
    }
    return texts;
}

// The pointers refer to entries inside `dict`, so the document that owns it must outlive the
// result and stay unchanged meanwhile.
std::optional<std::vector<const host::PlistDictionary*>> dictionaryList(const host::PlistDictionary& dict,
                                                                        std::string_view key) {
    const auto* list = dict.array(key);
    if (list == nullptr) return std::nullopt;
    std::vector<const host::PlistDictionary*> dictionaries;
    dictionaries.reserve(list->size());
    for (const auto& element : *list) {
        const auto* entry = element.dict();
        if (entry == nullptr) return std::nullopt;
        dictionaries.push_back(entry);
    }
    return dictionaries;
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
    // Both sides are lower-cased, so callers may write the part in any case. An empty part is
    // found in any text.
    return host::lowercased(text).find(host::lowercased(part)) != std::string::npos;
}

}  // namespace ferrow::diskutil
