// Reading property lists through libplist; its types stay inside this file.
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace host {

namespace {

// Freeing a node frees everything below it, so only the root may be owned this way; nodes met
// while walking the tree are borrowed.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// Property-list dates count from 2001-01-01T00:00:00Z.
constexpr std::chrono::seconds kReferenceDateOffset{978307200};

// libplist keeps every integer as 64 unsigned bits and remembers on the side whether a value above the signed
// range was written as unsigned or is a negative number. Its XML form tells the two apart.
bool isNegativeInteger(plist_t node, std::uint64_t bits) {
    // Up to the signed maximum both readings agree, so the costly XML detour is taken only for the
    // rest. The bits of -1 are 18446744073709551615: if the XML shows a minus sign the number is
    // negative, otherwise it really is that large.
    if (bits <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    // Without XML the value counts as unsigned.
    if (xml == nullptr) return false;
    const bool negative = std::strstr(xml, "<integer>-") != nullptr;
    plist_to_xml_free(xml);
    return negative;
}

// Declared early because it and the container functions call each other. The root has depth 0 and
// each container adds one; a node too deep is left out by its container while the outer levels are
// kept.
std::optional<PlistValue> convert(plist_t node, int depth);

std::optional<PlistValue> convertDictionary(plist_t node, int depth) {
    PlistDictionary dictionary;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (iter == nullptr) return dictionary;
    for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &item);
        // A null item marks the end of the dictionary.
        if (item == nullptr) break;
        std::unique_ptr<char, CFree> key(rawKey);
        // An entry that cannot be converted is skipped without failing the dictionary. The key is
        // the caller's to free, which the handle does on each round.
        if (auto value = convert(item, depth + 1); value && key) {
            dictionary.entries.insert_or_assign(key.get(), std::move(*value));
        }
    }
    std::free(iter);
    return dictionary;
}

std::optional<PlistValue> convertArray(plist_t node, int depth) {
    PlistArray array;
    const std::uint32_t size = plist_array_get_size(node);
    array.reserve(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        // Skipped elements close the gap: a list of 1, a UID and 3 becomes 1, 3, so positions can
        // differ from the source.
        if (auto value = convert(plist_array_get_item(node, i), depth + 1)) array.push_back(std::move(*value));
    }
    return array;
}

std::optional<PlistValue> convert(plist_t node, int depth) {
    // Hostile input could nest deeply enough to exhaust the stack; no real property list comes near this.
    if (node == nullptr || depth > 512) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue(value != 0);
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            // The cast reads the same bits as signed, turning 18446744073709551615 back into -1.
            if (isNegativeInteger(node, bits)) return PlistValue(static_cast<std::int64_t>(bits));
            // The constructor stores this signed whenever it fits.
            return PlistValue(bits);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return PlistValue(value);
        }
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // A std::string must not be built from a null pointer, so that case becomes an empty
            // text.
            return PlistValue(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
            return PlistValue(bytes != nullptr ? PlistData(bytes, bytes + length) : PlistData{});
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            const auto since1970 =
                kReferenceDateOffset + std::chrono::seconds(seconds) + std::chrono::microseconds(micros);
            // A count of 86400 gives 978393600 seconds since 1970, which is 2 January 2001. The
            // cast converts to the tick of the system clock.
            return PlistValue(PlistDate(std::chrono::duration_cast<PlistDate::duration>(since1970)));
        }
        case PLIST_ARRAY:
            return convertArray(node, depth);
        case PLIST_DICT:
            return convertDictionary(node, depth);
        default:
            return std::nullopt;  // keyed-archive UIDs and stray keys have no place in the tree
    }
}

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    // The parser takes a 32-bit length; a larger size would be cut by the cast and only part of
    // the input read.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // If parsing fails, root stays null: the handle then frees nothing and convert answers
    // nothing. On success the values are copied out before the handle frees the tree.
    PlistHandle handle(root);
    return convert(root, 0);
}

std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path) {
    try {
        const auto bytes = readFileIfExists(path);
        return bytes ? parsePropertyList(*bytes) : std::nullopt;
    } catch (const std::system_error&) {
        // Read failures reported as system errors count as absence; other exceptions, such as
        // running out of memory, pass through.
        return std::nullopt;
    }
}

}  // namespace host
