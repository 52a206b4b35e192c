#pragma once
// A registry property value: Boolean, integer, double, text, bytes, list or dictionary, the kinds
// an IOKit property can hold. Readers ask for the kind they expect and treat any other as absent.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace host {

class PropValue {
public:
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PropValue>;
    using Dictionary = std::map<std::string, PropValue>;

    PropValue() : value_(false) {}
    PropValue(bool value) : value_(value) {}
    template <class I>
        requires(std::is_integral_v<I> && std::is_signed_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    PropValue(I value) : value_(static_cast<std::int64_t>(value)) {}
    PropValue(double value) : value_(value) {}
    PropValue(std::string value) : value_(std::move(value)) {}
    PropValue(const char* value) : value_(std::string(value)) {}
    PropValue(Data value) : value_(std::move(value)) {}
    PropValue(Array value) : value_(std::move(value)) {}
    PropValue(Dictionary value) : value_(std::move(value)) {}

    // Counters read from the kernel are unsigned; values beyond the signed range saturate.
    static PropValue fromUnsigned(std::uint64_t value);

    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const double* real() const { return std::get_if<double>(&value_); }
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const Data* data() const { return std::get_if<Data>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    bool operator==(const PropValue&) const = default;

private:
    std::variant<bool, std::int64_t, double, std::string, Data, Array, Dictionary> value_;
};

using PropDictionary = PropValue::Dictionary;

// JSON form: Booleans, integers, doubles, texts, lists and objects as themselves; bytes as an
// object {"$data": "<hex>"} (white space inside the hex text is allowed, so long pages can be
// written as several lines of a list: {"$data": ["00 01 …", "…"]}).
void toJson(Json& out, const PropValue& value);
void fromJson(const Json& in, PropValue& value);

std::string hexEncode(const PropValue::Data& bytes);
// Hex digits with optional white space between byte pairs; nothing on any other character.
std::optional<PropValue::Data> hexDecode(std::string_view text);

}  // namespace host
