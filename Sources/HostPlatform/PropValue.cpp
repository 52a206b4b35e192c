/*
 * Converts property values to and from JSON, and bytes to and from hex text. Both directions
 * recurse through lists and dictionaries. Bytes have no JSON type of their own, so they travel as
 * an object whose only key is dataKey, with hexEncode producing the text that decodeData later
 * hands to hexDecode. Decoding failures leave as JsonDecodeError and abandon the whole value.
 */
#include "HostPlatform/PropValue.hpp"

#include <limits>

#include "HostPlatform/HexDigit.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {

namespace {

constexpr const char* dataKey = "$data";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

PropValue PropValue::fromUnsigned(std::uint64_t value) {
    // The clamp has to come before the cast: 9223372036854775808 is stored as 9223372036854775807,
    // where a plain cast would turn it negative.
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return PropValue(static_cast<std::int64_t>(value > max ? max : value));
}

std::string hexEncode(const PropValue::Data& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        // The high half goes first, so 0x3A becomes "3a".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::optional<PropValue::Data> hexDecode(std::string_view text) {
    PropValue::Data out;
    // Holds the first digit of a pair, or -1 between bytes. In "3a 0f" the 3 waits here until the
    // a completes 0x3A, and the blank then passes because no digit is pending; "3 a" is refused.
    int high = -1;
    for (const char c : text) {
        if (isBlank(c)) {
            if (high >= 0) return std::nullopt;  // a blank inside a byte
            continue;
        }
        const int digit = hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    // An odd number of digits leaves half a byte, which rejects the whole text. Empty text passes
    // and gives empty data.
    if (high >= 0) return std::nullopt;
    return out;
}

void toJson(Json& out, const PropValue& value) {
    if (const auto* b = value.boolean()) {
        out = *b;
    } else if (const auto* i = value.integer()) {
        out = *i;
    } else if (const auto* d = value.real()) {
        encodeValue(out, *d);
    } else if (const auto* t = value.text()) {
        out = *t;
    } else if (const auto* bytes = value.data()) {
        out = Json::object({{dataKey, hexEncode(*bytes)}});
    } else if (const auto* list = value.array()) {
        // Set before the loop, so an empty list is written as [] and not left as whatever out held
        // before.
        out = Json::array();
        for (const auto& item : *list) {
            Json element;
            toJson(element, item);
            out.push_back(std::move(element));
        }
    } else if (const auto* dict = value.dictionary()) {
        out = Json::object();
        // out[key] creates the entry and the recursion fills it in place.
        for (const auto& [key, item] : *dict) toJson(out[key], item);
    }
}

namespace {

PropValue decodeData(const Json& hex) {
    std::string text;
    if (hex.is_string()) {
        text = hex.get<std::string>();
    } else if (hex.is_array()) {
        for (const auto& line : hex) {
            if (!line.is_string()) throw JsonDecodeError("expected hex text lines");
            text += line.get<std::string>();
            // The line break counts as a blank for hexDecode, so each line must end on a whole
            // byte: "00 01" followed by "02" works, "00 0" followed by "1" fails.
            text += '\n';
        }
    } else {
        throw JsonDecodeError("expected hex text");
    }
    auto bytes = hexDecode(text);
    if (!bytes) throw JsonDecodeError("invalid hex text");
    return PropValue(std::move(*bytes));
}

}  // namespace

void fromJson(const Json& in, PropValue& value) {
    switch (in.type()) {
        case Json::value_t::boolean:
            value = PropValue(in.get<bool>());
            return;
        case Json::value_t::number_integer:
            value = PropValue(in.get<std::int64_t>());
            return;
        // The JSON parser gives non-negative integers this type, so ordinary counts such as 5
        // arrive here and end up signed like the negative ones.
        case Json::value_t::number_unsigned:
            value = PropValue::fromUnsigned(in.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            value = PropValue(in.get<double>());
            return;
        case Json::value_t::string:
            value = PropValue(in.get<std::string>());
            return;
        case Json::value_t::array: {
            PropValue::Array list;
            for (const auto& item : in) {
                PropValue element;
                fromJson(item, element);
                list.push_back(std::move(element));
            }
            value = PropValue(std::move(list));
            return;
        }
        case Json::value_t::object: {
            // A second key next to dataKey makes the object an ordinary dictionary.
            if (in.size() == 1 && in.contains(dataKey)) {
                value = decodeData(in.at(dataKey));
                return;
            }
            PropValue::Dictionary dict;
            for (const auto& [key, item] : in.items()) {
                PropValue element;
                try {
                    fromJson(item, element);
                } catch (const JsonDecodeError& e) {
                    // Each dictionary level puts its key in front, so bad hex under b inside a
                    // reads "a: b: invalid hex text". Positions in lists are not added.
                    throw JsonDecodeError(key + ": " + e.what());
                }
                dict.emplace(key, std::move(element));
            }
            value = PropValue(std::move(dict));
            return;
        }
        // JSON null ends here, as a property value has no empty state.
        default:
            throw JsonDecodeError("no property value of this JSON type");
    }
}

}  // namespace host
