#pragma once
// Property lists as a tree of plain values, read from XML or binary form.
//
// Accessors are lenient, as callers probing another program's output want them to be: a missing key or a value of
// another type reads as absent (nullptr for arrays, dictionaries and data).

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

class PlistValue;
struct PlistDictionary;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;
using PlistDate = std::chrono::system_clock::time_point;

struct PlistDictionary {
    std::map<std::string, PlistValue, std::less<>> entries;

    const PlistValue* find(std::string_view key) const;

    std::optional<bool> boolean(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;
    std::optional<std::uint64_t> unsignedInteger(std::string_view key) const;
    std::optional<double> real(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    const PlistData* data(std::string_view key) const;
    std::optional<PlistDate> date(std::string_view key) const;
    const PlistArray* array(std::string_view key) const;
    const PlistDictionary* dict(std::string_view key) const;

    // Defined below PlistValue: comparing the map needs the complete value type, which some compilers
    // instantiate as soon as the comparison is declared.
    bool operator==(const PlistDictionary& other) const;
};

class PlistValue {
public:
    // Integers are kept signed; only values above the signed range are kept unsigned, so a number has one form.
    using Storage = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, PlistData, PlistDate,
                                 PlistArray, PlistDictionary>;

    PlistValue() : storage_(PlistDictionary{}) {}
    PlistValue(bool value) : storage_(value) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    PlistValue(I value) : storage_(makeInteger(value)) {}
    PlistValue(double value) : storage_(value) {}
    PlistValue(std::string value) : storage_(std::move(value)) {}
    PlistValue(const char* value) : storage_(std::string(value)) {}
    PlistValue(PlistData value) : storage_(std::move(value)) {}
    PlistValue(PlistDate value) : storage_(value) {}
    PlistValue(PlistArray value) : storage_(std::move(value)) {}
    PlistValue(PlistDictionary value) : storage_(std::move(value)) {}

    const Storage& storage() const { return storage_; }

    std::optional<bool> boolean() const;
    // Absent for a value outside the signed range.
    std::optional<std::int64_t> integer() const;
    // Absent for a negative value.
    std::optional<std::uint64_t> unsignedInteger() const;
    // Integers read as reals too; a real never reads as an integer.
    std::optional<double> real() const;
    std::optional<std::string> string() const;
    const PlistData* data() const;
    std::optional<PlistDate> date() const;
    const PlistArray* array() const;
    const PlistDictionary* dict() const;

    bool operator==(const PlistValue&) const = default;

private:
    template <class I>
    static Storage makeInteger(I value) {
        if constexpr (std::is_signed_v<I>) {
            return static_cast<std::int64_t>(value);
        } else if (static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(value);
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }

    Storage storage_;
};

inline bool PlistDictionary::operator==(const PlistDictionary& other) const { return entries == other.entries; }

// Reads an XML or binary property list; absent when the bytes are not one.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);
// Absent when the file is missing, unreadable or not a property list.
std::optional<PlistValue> readPropertyListFile(const std::filesystem::path& path);

// The XML form, laid out byte for byte as the platform's own tools print it (header and DOCTYPE, tab indentation,
// keys in order, empty containers as <array/> and <dict/>, data in indented base64 lines).
std::string formatXmlPropertyList(const PlistValue& root);

}  // namespace host
