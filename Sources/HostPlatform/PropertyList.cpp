/*
 * Implements the typed lookups on a property list tree. The accessors of a value test which
 * alternative its variant holds; those of a dictionary find the key first and then apply the same
 * test to the value found. Small values come back as copies, whereas data, arrays and dictionaries
 * come back as pointers into the tree, which must outlive them and not be changed meanwhile.
 */
#include "HostPlatform/PropertyList.hpp"

namespace host {

namespace {

// Accepts nullptr, so the result of a failed find can be passed straight in and comes out as
// nullptr again.
template <class T>
const T* alternative(const PlistValue* value) {
    return value != nullptr ? std::get_if<T>(&value->storage()) : nullptr;
}

}  // namespace

std::optional<bool> PlistValue::boolean() const {
    if (const auto* v = std::get_if<bool>(&storage_)) return *v;
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::integer() const {
    // No range check is needed: makeInteger picks the unsigned alternative only for values above
    // the signed range, so whatever is held here fits.
    if (const auto* v = std::get_if<std::int64_t>(&storage_)) return *v;
    return std::nullopt;
}

std::optional<std::uint64_t> PlistValue::unsignedInteger() const {
    if (const auto* v = std::get_if<std::uint64_t>(&storage_)) return *v;
    // A non-negative number up to the signed maximum is stored signed even if it was given as
    // unsigned, so both alternatives are tried. A stored 5 is found here, while -1 falls through.
    if (const auto* v = std::get_if<std::int64_t>(&storage_); v != nullptr && *v >= 0) {
        return static_cast<std::uint64_t>(*v);
    }
    return std::nullopt;
}

std::optional<double> PlistValue::real() const {
    if (const auto* v = std::get_if<double>(&storage_)) return *v;
    // A double holds 53 significant bits, so larger integers may be rounded: 9007199254740993
    // reads as 9007199254740992.
    if (const auto* v = std::get_if<std::int64_t>(&storage_)) return static_cast<double>(*v);
    if (const auto* v = std::get_if<std::uint64_t>(&storage_)) return static_cast<double>(*v);
    return std::nullopt;
}

std::optional<std::string> PlistValue::string() const {
    if (const auto* v = std::get_if<std::string>(&storage_)) return *v;
    return std::nullopt;
}

const PlistData* PlistValue::data() const { return std::get_if<PlistData>(&storage_); }

std::optional<PlistDate> PlistValue::date() const {
    if (const auto* v = std::get_if<PlistDate>(&storage_)) return *v;
    return std::nullopt;
}

const PlistArray* PlistValue::array() const { return std::get_if<PlistArray>(&storage_); }

const PlistDictionary* PlistValue::dict() const { return std::get_if<PlistDictionary>(&storage_); }

const PlistValue* PlistDictionary::find(std::string_view key) const {
    // The map's transparent comparator lets the search run on the string_view without building a
    // std::string. The returned pointer survives insertions of other keys, but not the removal of
    // this entry.
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

std::optional<bool> PlistDictionary::boolean(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->boolean() : std::nullopt;
}

std::optional<std::int64_t> PlistDictionary::integer(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->integer() : std::nullopt;
}

std::optional<std::uint64_t> PlistDictionary::unsignedInteger(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->unsignedInteger() : std::nullopt;
}

std::optional<double> PlistDictionary::real(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->real() : std::nullopt;
}

std::optional<std::string> PlistDictionary::string(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->string() : std::nullopt;
}

const PlistData* PlistDictionary::data(std::string_view key) const { return alternative<PlistData>(find(key)); }

std::optional<PlistDate> PlistDictionary::date(std::string_view key) const {
    const auto* value = find(key);
    return value ? value->date() : std::nullopt;
}

const PlistArray* PlistDictionary::array(std::string_view key) const { return alternative<PlistArray>(find(key)); }

const PlistDictionary* PlistDictionary::dict(std::string_view key) const {
    return alternative<PlistDictionary>(find(key));
}

}  // namespace host
