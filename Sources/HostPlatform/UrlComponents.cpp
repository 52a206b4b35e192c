/*
 * Splits a URL text into scheme, host, path and query items, and converts percent-encoded text
 * both ways. Parsing cuts at the delimiters first and decodes the host and the query names and
 * values afterwards, so an encoded delimiter stays part of its piece. A bad query or host leaves
 * that field absent without failing the parse. The query lookup is then built from the parsed
 * items, keyed by lower-cased name.
 */
#include "HostPlatform/UrlComponents.hpp"

#include "HostPlatform/HexDigit.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace host {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The host of an authority: without "user@" and ":port"; an IPv6 literal keeps its brackets off.
std::string_view hostOfAuthority(std::string_view authority) {
    // The last "@" ends the user information, so "a@b@host:80" still yields "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // For "[::1]:8080" the bracket closes at 4, and three characters from 1 give "::1"; the
        // colons inside are not taken for a port.
        return close == std::string_view::npos ? authority.substr(1) : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// "a=1&b&c=" gives a with "1", b without a value and c with an empty one. An empty query gives one
// item with an empty name. One undecodable piece discards the whole list.
std::optional<std::vector<UrlQueryItem>> decodeQuery(std::string_view query) {
    std::vector<UrlQueryItem> items;
    for (;;) {
        const auto end = query.find('&');
        const auto item = query.substr(0, end);
        const auto equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = percentDecoded(item.substr(equals + 1));
            if (!value) return std::nullopt;
        }
        items.push_back({std::move(*name), std::move(value)});
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return items;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 reaches the end and is
        // refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string percentEncoded(std::string_view text) {
    static constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that a byte from 0x80 up shifts to an index of 0 to 15: 0xC3 becomes "%C3".
    for (const unsigned char c : text) {
        if (isAsciiLetter(static_cast<char>(c)) || isAsciiDigit(static_cast<char>(c)) || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hexDigits[c >> 4];
            out += hexDigits[c & 0x0F];
        }
    }
    return out;
}

std::optional<UrlComponents> UrlComponents::parse(std::string_view text) {
    const auto colon = text.find(':');
    // The colon tests come first, so text[0] is read only when at least one character stands
    // before the colon.
    if (colon == 0 || colon == std::string_view::npos || !isAsciiLetter(text[0])) return std::nullopt;
    for (const char c : text.substr(0, colon)) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    UrlComponents url;
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    // The fragment goes before the query is looked for, so a "?" after "#" starts no query.
    rest = rest.substr(0, rest.find('#'));

    const auto questionMark = rest.find('?');
    const std::string_view beforeQuery = rest.substr(0, questionMark);
    if (questionMark != std::string_view::npos) url.queryItems = decodeQuery(rest.substr(questionMark + 1));

    std::string_view path = beforeQuery;
    if (beforeQuery.starts_with("//")) {
        const auto authorityEnd = beforeQuery.find('/', 2);
        // Without a later "/", authorityEnd is npos; npos - 2 is still huge, and substr clamps it
        // to the end of the text.
        url.host = percentDecoded(hostOfAuthority(beforeQuery.substr(2, authorityEnd - 2)));
        path = authorityEnd == std::string_view::npos ? std::string_view{} : beforeQuery.substr(authorityEnd);
    }
    url.path = std::string(path);
    return url;
}

UrlQueryValues::UrlQueryValues(const UrlComponents& url) {
    if (!url.queryItems) return;
    for (const auto& item : *url.queryItems) {
        // An item without a value does not claim its name: "a&A=1&a=2" stores "1" under "a".
        if (item.value) values_.try_emplace(lowercased(item.name), *item.value);
    }
}

std::optional<std::string> UrlQueryValues::value(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

// The order of `names` decides, not the order in the URL, and an empty value counts as given.
std::optional<std::string> UrlQueryValues::firstValue(std::initializer_list<std::string_view> names) const {
    for (const auto name : names) {
        if (auto found = value(name)) return found;
    }
    return std::nullopt;
}

}  // namespace host
