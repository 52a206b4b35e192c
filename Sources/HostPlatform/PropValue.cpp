#include "HostPlatform/PropValue.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace host {

namespace {

constexpr const char* dataKey = "$data";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

PropValue dataFromJson(const Json& hex) {
    std::string text;
    if (hex.is_string()) {
        text = hex.get<std::string>();
    } else if (hex.is_array()) {
        for (const auto& line : hex) {
            if (!line.is_string()) throw JsonDecodeError("expected hex text lines");
            text += line.get<std::string>();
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

std::string hexEncode(const PropData& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

std::optional<PropData> hexDecode(std::string_view text) {
    PropData out;
    int high = -1;
    for (const char c : text) {
        if (isBlank(c)) {
            if (high >= 0) return std::nullopt;  // a blank inside a byte
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) return std::nullopt;
    return out;
}

Json propValueToJson(const PropValue& value) {
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, PlistDate>) {
                throw JsonEncodeError("a date has no registry JSON form");
            } else if constexpr (std::is_same_v<T, PropData>) {
                return Json::object({{dataKey, hexEncode(v)}});
            } else if constexpr (std::is_same_v<T, PropArray>) {
                Json out = Json::array();
                for (const auto& item : v) out.push_back(propValueToJson(item));
                return out;
            } else if constexpr (std::is_same_v<T, PropDictionary>) {
                Json out = Json::object();
                for (const auto& [key, item] : v.entries) out[key] = propValueToJson(item);
                return out;
            } else {
                Json out;
                encodeValue(out, v);
                return out;
            }
        },
        value.storage());
}

PropDictionary propDictionaryFromJson(const Json& in) {
    if (!in.is_object()) throw JsonDecodeError("expected an object");
    PropDictionary dict;
    for (const auto& [key, item] : in.items()) {
        try {
            dict.entries.emplace(key, propValueFromJson(item));
        } catch (const JsonDecodeError& e) {
            throw JsonDecodeError(key + ": " + e.what());
        }
    }
    return dict;
}

PropValue propValueFromJson(const Json& in) {
    switch (in.type()) {
        case Json::value_t::boolean:
            return PropValue(in.get<bool>());
        case Json::value_t::number_integer:
            return PropValue(in.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return PropValue(in.get<std::uint64_t>());
        case Json::value_t::number_float:
            return PropValue(in.get<double>());
        case Json::value_t::string:
            return PropValue(in.get<std::string>());
        case Json::value_t::array: {
            PropArray list;
            for (const auto& item : in) list.push_back(propValueFromJson(item));
            return PropValue(std::move(list));
        }
        case Json::value_t::object:
            if (in.size() == 1 && in.contains(dataKey)) return dataFromJson(in.at(dataKey));
            return PropValue(propDictionaryFromJson(in));
        default:
            throw JsonDecodeError("no property value of this JSON type");
    }
}

}  // namespace host
