/*
 * Prints a property list tree as XML by appending to one string. The header comes first, then
 * appendValue recurses through the tree, and the closing tag ends it. The steps share a rule about
 * layout: whoever calls appendValue has already indented the current line, and appendValue ends
 * its output with a newline, so containers indent their children and their own closing tag.
 * Dictionaries are written in the order of their map, so the order of insertion does not show.
 */
#include <fmt/format.h>

#include <cmath>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace host {

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

// What XML cannot hold at all (most control characters, bytes that are not UTF-8) is shown as U+FFFD; line
// breaks and tabs stay.
void appendEscaped(std::string& out, std::string_view text) {
    // Escaping looks at one input character at a time, so the ampersand of an inserted "&lt;" is
    // not escaped again. Bytes of multi-byte UTF-8 characters are all 0x80 or above and cannot be
    // mistaken for markup.
    for (const char c : withControlCharactersReplaced(text, "\t\n\r")) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
}

std::string formatReal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    // Both zeros compare equal to 0.0, so the sign bit decides. The general format below would
    // print them without a decimal point.
    if (value == 0.0) return std::signbit(value) ? "-0.0" : "0.0";
    // Seventeen significant digits are enough to read the same double back: 0.1 prints as
    // 0.10000000000000001, and 1.0 as 1.
    return fmt::format("{:.17g}", value);
}

// Base64 in lines that get shorter with depth (a tab counts as eight columns of a 76-column line). A line that
// ends exactly at the limit is followed by a newline and the indentation, which the platform's writer also does.
void appendData(std::string& out, const PlistData& data, int depth) {
    static constexpr char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cap keeps the width positive: depth 8 and deeper use 12 characters, whereas depth 10
    // uncapped would give -4, a huge number once unsigned.
    const int lineDepth = std::min(depth, 8);
    // Always a multiple of four, so a line fills up only after a complete group of three bytes. At
    // depth 1 it is 68 characters, or 51 bytes.
    const std::size_t limit = static_cast<std::size_t>(76 - 8 * lineDepth);
    std::string line;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const unsigned current = data[i];
        const unsigned previous = i > 0 ? data[i - 1] : 0;
        // Three bytes give four characters of six bits, with the previous byte supplying the bits
        // left over. For 0x4D 0x61 0x6E the indexes are 19, 22, 5 and 46, which gives "TWFu".
        switch (i % 3) {
            case 0: line += table[(current >> 2) & 0x3f]; break;
            case 1: line += table[(((previous << 8) | current) >> 4) & 0x3f]; break;
            default:
                line += table[(((previous << 8) | current) >> 6) & 0x3f];
                line += table[current & 0x3f];
        }
        if (line.size() >= limit) {
            out += line;
            out += '\n';
            line.clear();
            indent(out, lineDepth);
        }
    }
    if (!data.empty()) {
        const unsigned last = data.back();
        // Writes the bits the loop still owes, filled up with zeros, and pads the group to four
        // characters: 0x4D alone becomes "TQ==", and 0x4D 0x61 becomes "TWE=".
        switch (data.size() % 3) {
            case 1: line += table[(last << 4) & 0x30]; line += "=="; break;
            case 2: line += table[(last << 2) & 0x3c]; line += '='; break;
            default: break;
        }
    }
    if (!line.empty()) {
        out += line;
        out += '\n';
    }
}

void appendValue(std::string& out, const PlistValue& value, int depth) {
    // Inserts the text unescaped, which suits the numbers and dates it is used for; strings and
    // keys go through appendEscaped.
    const auto element = [&](const char* tag, std::string_view text) { out += fmt::format("<{0}>{1}</{0}>\n", tag, text); };
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                out += v ? "<true/>\n" : "<false/>\n";
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                element("integer", fmt::format("{}", v));
            } else if constexpr (std::is_same_v<T, double>) {
                element("real", formatReal(v));
            } else if constexpr (std::is_same_v<T, std::string>) {
                out += "<string>";
                appendEscaped(out, v);
                out += "</string>\n";
            } else if constexpr (std::is_same_v<T, PlistDate>) {
                element("date", iso8601::format(v));
            } else if constexpr (std::is_same_v<T, PlistData>) {
                out += "<data>\n";
                // Indents the first base64 line only; appendData indents the ones after it, by
                // eight tabs at most.
                indent(out, depth);
                appendData(out, v, depth);
                indent(out, depth);
                out += "</data>\n";
            } else if constexpr (std::is_same_v<T, PlistArray>) {
                if (v.empty()) {
                    out += "<array/>\n";
                    return;
                }
                out += "<array>\n";
                for (const auto& item : v) {
                    indent(out, depth + 1);
                    appendValue(out, item, depth + 1);
                }
                indent(out, depth);
                out += "</array>\n";
            } else {
                // Every other alternative of the variant is handled above, so this one is the
                // dictionary.
                if (v.entries.empty()) {
                    out += "<dict/>\n";
                    return;
                }
                out += "<dict>\n";
                for (const auto& [key, item] : v.entries) {
                    indent(out, depth + 1);
                    out += "<key>";
                    appendEscaped(out, key);
                    out += "</key>\n";
                    // The value gets a line of its own at the same depth as its key.
                    indent(out, depth + 1);
                    appendValue(out, item, depth + 1);
                }
                indent(out, depth);
                out += "</dict>\n";
            }
        },
        value.storage());
}

}  // namespace

std::string formatXmlPropertyList(const PlistValue& root) {
    std::string out = kHeader;
    // The root starts at depth 0, so it is not indented below the plist tag.
    appendValue(out, root, 0);
    out += "</plist>\n";
    return out;
}

}  // namespace host
