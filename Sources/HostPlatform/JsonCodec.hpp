/*
 * Maps C++ values to JSON and back, choosing the form from the static type at compile time.
 * encodeJson builds a tree with encodeValue and hands it to serializeJson; decodeJson parses the
 * text and fills a value with decodeValue. Both recurse through optionals, vectors and
 * string-keyed maps, and reach records through their toJson and fromJson hooks, where
 * JsonObjectWriter and JsonObjectReader lead back into the same functions for each field. Failures
 * are exceptions, and a decoding error gathers the path to the bad value on its way up.
 */
#pragma once
// The one strict JSON codec of the system, for .cpp files (record headers include JsonFwd.hpp).
//
// Encoding: keys equal field names, optional fields left out when absent, keys sorted, dates as
// ISO-8601 text, UUIDs upper-case, non-finite numbers refused.
// Decoding is strict: a missing required key, a wrong JSON type, an integer out of range or with a
// fraction, or an unknown raw value fails the record (and so every record that contains it).
// Unknown keys are ignored; null and a missing key read the same for optional fields.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace host {

// Containers and record fields catch this and throw it again with their place in front, so a
// message can read "sizes: [2]: expected an integer".
class JsonDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown for NaN and infinities, both while a value is encoded and when a tree built by other
// means is serialized.
class JsonEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pretty puts each member on its own line, indented by two spaces a level, with " : " after keys;
// compact adds no whitespace.
enum class JsonStyle { pretty, compact };

// Text form: keys sorted, "/" as "\/", control characters as \u escapes, invalid UTF-8 replaced (as in files).
std::string serializeJson(const Json& value, JsonStyle style = JsonStyle::pretty);
// Parses a whole JSON text; throws JsonDecodeError on anything that is not exactly one JSON value.
Json parseJson(std::string_view text);

std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Absent when the length is not a multiple of four or the decoder refuses the text; empty text
// gives an empty vector, not an absent one.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

namespace jsondetail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Matches byte vectors too, so encodeValue and decodeValue must test for those first.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// JSON keys are text, so a map with another key type does not match and ends at the static_assert.
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

// Both hooks must exist, even for a type that is only written. They are found through the record's
// own namespace, so they must be declared there.
template <class T>
concept Record = requires(Json& out, const Json& in, const T& value, T& target) {
    toJson(out, value);
    fromJson(in, target);
};

// Asks for rawValue alone; fromRawValue is needed only once the enumeration is decoded.
template <class E>
concept RawEnum = std::is_enum_v<E> && requires(E e) { rawValue(e); };

// A raw value given as string_view becomes std::string, since the codec has a branch for the
// owning type and none for views; an integer raw type stays as it is.
template <class E>
using RawOf = std::conditional_t<std::is_convertible_v<decltype(rawValue(std::declval<E>())), std::string_view>,
                                 std::string, std::decay_t<decltype(rawValue(std::declval<E>()))>>;

}  // namespace jsondetail

template <class T>
void encodeValue(Json& out, const T& value);
template <class T>
void decodeValue(const Json& in, T& value);

// The order of the branches matters: bool is also integral, and a byte vector is also a vector, so
// each is tested before the wider case.
template <class T>
void encodeValue(Json& out, const T& value) {
    using namespace jsondetail;
    if constexpr (std::is_same_v<T, bool>) {
        out = value;
    } else if constexpr (RawEnum<T>) {
        encodeValue(out, RawOf<T>(rawValue(value)));
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        // Signed and unsigned integers are widened separately, so the full range of std::uint64_t
        // survives.
        out = static_cast<std::int64_t>(value);
    } else if constexpr (std::is_integral_v<T>) {
        out = static_cast<std::uint64_t>(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) throw JsonEncodeError("a non-finite number cannot be written as JSON");
        out = static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = value;
    } else if constexpr (std::is_same_v<T, std::chrono::system_clock::time_point>) {
        // Fractions of a second are dropped, so a time read back may be up to a second earlier
        // than the one written.
        out = iso8601::format(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        out = base64Encode(value);
    } else if constexpr (IsOptional<T>::value) {
        if (value) {
            encodeValue(out, *value);
        } else {
            // Reached for an optional outside a record field, such as a vector element, where null
            // keeps its place; JsonObjectWriter leaves an absent field out before coming here.
            out = nullptr;
        }
    } else if constexpr (IsVector<T>::value) {
        out = Json::array();
        for (const auto& element : value) {
            Json item;
            encodeValue(item, element);
            out.push_back(std::move(item));
        }
    } else if constexpr (IsStringMap<T>::value) {
        out = Json::object();
        // Indexing creates the member, and the element is then encoded in place.
        for (const auto& [key, element] : value) encodeValue(out[key], element);
    } else if constexpr (Record<T>) {
        toJson(out, value);
    } else {
        // The condition depends on T, so it fails only when an unsupported type is really used.
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

namespace jsondetail {

template <class I>
I checkedInteger(const Json& in) {
    // A number written with a fraction or an exponent is stored as floating point, so even 1.0 is
    // refused.
    if (!in.is_number_integer()) throw JsonDecodeError("expected an integer");
    // The parser stores non-negative integers as unsigned, and those above the signed 64-bit
    // maximum fit nowhere else, so they must not be read as std::int64_t.
    if (in.is_number_unsigned()) {
        const auto v = in.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) throw JsonDecodeError("integer out of range");
        return static_cast<I>(v);
    }
    const auto v = in.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
        // This must come before the cast below: as std::uint64_t, -1 would become the largest
        // value and pass for a 64-bit target.
        if (v < 0) throw JsonDecodeError("integer out of range");
        if (static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) throw JsonDecodeError("integer out of range");
    } else {
        if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
            throw JsonDecodeError("integer out of range");
        }
    }
    return static_cast<I>(v);
}

}  // namespace jsondetail

template <class T>
void decodeValue(const Json& in, T& value) {
    using namespace jsondetail;
    if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) throw JsonDecodeError("expected a Boolean");
        value = in.get<bool>();
    } else if constexpr (RawEnum<T>) {
        RawOf<T> raw{};
        decodeValue(in, raw);
        // The raw type alone cannot tell which enumeration is meant; the Tag selects the overload
        // and brings the enumeration's namespace into the lookup.
        const auto found = fromRawValue(Tag<T>{}, raw);
        if (!found) throw JsonDecodeError("unknown raw value " + in.dump());
        value = *found;
    } else if constexpr (std::is_integral_v<T>) {
        value = checkedInteger<T>(in);
    } else if constexpr (std::is_floating_point_v<T>) {
        // Integers are accepted here too: 3 reads as 3.0.
        if (!in.is_number()) throw JsonDecodeError("expected a number");
        value = in.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) throw JsonDecodeError("expected a text");
        value = in.get<std::string>();
    } else if constexpr (std::is_same_v<T, std::chrono::system_clock::time_point>) {
        if (!in.is_string()) throw JsonDecodeError("expected a date text");
        // The whole-second reader is used, so a date with milliseconds fails.
        const auto parsed = iso8601::parse(in.get_ref<const std::string&>());
        if (!parsed) throw JsonDecodeError("invalid date \"" + in.get<std::string>() + "\"");
        value = *parsed;
    } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
        if (!in.is_string()) throw JsonDecodeError("expected base64 text");
        auto bytes = base64Decode(in.get_ref<const std::string&>());
        if (!bytes) throw JsonDecodeError("invalid base64 text");
        value = std::move(*bytes);
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
        } else {
            typename T::value_type inner{};
            decodeValue(in, inner);
            value = std::move(inner);
        }
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) throw JsonDecodeError("expected an array");
        // Filled apart and moved in at the end, so a bad element leaves the caller's vector as it
        // was.
        T out;
        out.reserve(in.size());
        std::size_t index = 0;
        for (const auto& item : in) {
            typename T::value_type element{};
            try {
                decodeValue(item, element);
            } catch (const JsonDecodeError& e) {
                throw JsonDecodeError("[" + std::to_string(index) + "]: " + e.what());
            }
            out.push_back(std::move(element));
            ++index;
        }
        value = std::move(out);
    } else if constexpr (IsStringMap<T>::value) {
        if (!in.is_object()) throw JsonDecodeError("expected an object");
        T out;
        for (const auto& [key, item] : in.items()) {
            typename T::mapped_type element{};
            try {
                decodeValue(item, element);
            } catch (const JsonDecodeError& e) {
                throw JsonDecodeError(key + ": " + e.what());
            }
            out.emplace(key, std::move(element));
        }
        value = std::move(out);
    } else if constexpr (Record<T>) {
        fromJson(in, value);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

// Writes the members of one record; optional fields that are absent are left out.
class JsonObjectWriter {
public:
    // Sets an object at once, so a record with no fields written gives {} and not null. Whatever
    // the tree held before is replaced.
    explicit JsonObjectWriter(Json& out) : out_(out) { out_ = Json::object(); }

    template <class T>
    JsonObjectWriter& operator()(const std::string& key, const T& value) {
        if constexpr (jsondetail::IsOptional<T>::value) {
            // The test comes before the indexing, which would otherwise leave a null member behind
            // for an absent field.
            if (value) encodeValue(out_[key], *value);
        } else {
            encodeValue(out_[key], value);
        }
        return *this;
    }

private:
    // A reference, so the tree must outlive the writer.
    Json& out_;
};

// Reads the members of one record; a field of optional type may be missing or null, any other is required.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const Json& in) : in_(in) {
        if (!in_.is_object()) throw JsonDecodeError("expected an object");
    }

    template <class T>
    JsonObjectReader& operator()(const std::string& key, T& target) {
        // Unlike indexing, find adds nothing, and keys that are never asked for go unnoticed.
        const auto it = in_.find(key);
        if constexpr (jsondetail::IsOptional<T>::value) {
            // Null is handled here for optional fields alone; a required text that is null goes on
            // to decodeValue and fails with "expected a text".
            if (it == in_.end() || it->is_null()) {
                target.reset();
                return *this;
            }
        } else if (it == in_.end()) {
            throw JsonDecodeError("missing key \"" + key + "\"");
        }
        try {
            decodeValue(*it, target);
        } catch (const JsonDecodeError& e) {
            throw JsonDecodeError(key + ": " + e.what());
        }
        return *this;
    }

    // True for a key whose value is null as well, although an optional field reads that as absent.
    bool has(const std::string& key) const { return in_.contains(key); }
    const Json& json() const { return in_; }

private:
    const Json& in_;
};

template <class T>
std::string encodeJson(const T& value, JsonStyle style = JsonStyle::pretty) {
    Json json;
    encodeValue(json, value);
    return serializeJson(json, style);
}

// T must be default-constructible. The value is returned only after the whole text was decoded, so
// a failure never hands the caller a half-filled one.
template <class T>
T decodeJson(std::string_view text) {
    const Json json = parseJson(text);
    T value{};
    decodeValue(json, value);
    return value;
}

}  // namespace host
