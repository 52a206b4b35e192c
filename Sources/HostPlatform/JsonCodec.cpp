/*
 * Writes a JSON tree as text, parses text into a tree, and converts bytes to and from base64.
 * Writing recurses through the tree and appends to one string; keys and string values pass through
 * the same escaper, which checks UTF-8 sequence by sequence, while other scalars are left to the
 * library. Parsing is the library's work too, with its exceptions turned into JsonDecodeError. No
 * state is kept between calls.
 */
#include "HostPlatform/JsonCodec.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include "HostPlatform/UnicodeText.hpp"

namespace host {
namespace {

// Length of the valid UTF-8 sequence starting at text[i] (its code point in `code`), or 0 when it is not valid.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i, std::uint32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    code = lead;
    if (lead < 0x80) return 1;
    // The lead byte's high bits give the length and its low bits start the code point: for C3 A9
    // the code goes from 03 to (03 << 6) | 29 = E9, all in hex.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum), values past the end
    // of Unicode, and surrogates, which UTF-8 may not carry.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void writeString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '/': out += "\\/"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: {
                std::uint32_t code = 0;
                const std::size_t length = utf8SequenceLength(text, i, code);
                if (length == 0) {
                    out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
                    // Moving on by one byte lets the next be tried as a lead, so valid text after
                    // a bad byte is kept; a cut-off E2 82 at the end gives two replacements.
                    ++i;
                    // Goes to the next turn of the loop, past the increment below the switch,
                    // which serves the one-byte escapes above.
                    continue;
                }
                // Escaped, not dropped: the value reads back whole, and the text itself moves no terminal's
                // cursor and reorders nothing on the reader's screen.
                if (isControlCharacter(code)) {
                    out += fmt::format("\\u{:04x}", code);
                } else {
                    out.append(text.substr(i, length));
                }
                i += length;
                continue;
            }
        }
        ++i;
    }
    out += '"';
}

// Appends the value at the given nesting depth. A closing bracket returns to its container's own
// depth, and empty containers stay on one line: pretty {"a":[1]} puts "a" two spaces in, 1 four
// and ] two.
void writeValue(std::string& out, const Json& value, JsonStyle style, int depth) {
    const bool pretty = style == JsonStyle::pretty;
    const auto newline = [&](int level) {
        if (!pretty) return;
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (value.type()) {
        case Json::value_t::object: {
            if (value.empty()) {
                out += "{}";
                return;
            }
            out += '{';
            bool first = true;
            // Json holds object members in a sorted map, so the keys come out in order without
            // sorting here.
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                writeString(out, key);
                out += pretty ? " : " : ":";
                writeValue(out, member, style, depth + 1);
            }
            newline(depth);
            out += '}';
            return;
        }
        case Json::value_t::array: {
            if (value.empty()) {
                out += "[]";
                return;
            }
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                newline(depth + 1);
                writeValue(out, element, style, depth + 1);
            }
            newline(depth);
            out += ']';
            return;
        }
        case Json::value_t::string:
            writeString(out, value.get_ref<const std::string&>());
            return;
        case Json::value_t::number_float:
            // The library would write null for these, and the number would be lost without an
            // error.
            if (!std::isfinite(value.get<double>())) throw JsonEncodeError("a non-finite number cannot be written as JSON");
            out += value.dump();
            return;
        // Null, Booleans and integers need no escaping or layout, so the library's text is used as
        // it is.
        default:
            out += value.dump();
            return;
    }
}

}  // namespace

std::string serializeJson(const Json& value, JsonStyle style) {
    std::string out;
    writeValue(out, value, style, 0);
    return out;
}

Json parseJson(std::string_view text) {
    // The parser takes a NUL for the end of its input, so a document followed by one and anything at all would
    // pass for that document alone; a NUL is never part of JSON text.
    if (text.find('\0') != std::string_view::npos) throw JsonDecodeError("not valid JSON: a NUL byte in the text");
    try {
        // The range spans the whole text, and anything but whitespace after the first value makes
        // the parse throw.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonDecodeError(std::string("not valid JSON: ") + e.what());
    }
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes) {
    // Four characters for every three bytes begun: 4 bytes give 4 * (6 / 3) = 8. EVP_EncodeBlock
    // also writes a closing NUL, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (!bytes.empty()) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    // The padding must be written out: "QQ" is refused, while "QQ==" gives one byte.
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here: "QQ==" returns 3,
    // and 3 - 2 leaves one byte.
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

}  // namespace host
