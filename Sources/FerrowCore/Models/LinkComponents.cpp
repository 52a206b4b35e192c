/*
 * Splits a link by shortening one string view from the left: the fragment is cut off first, then
 * the scheme and the authority are taken, and the query is read from what remains. The order
 * matters, because the scheme and host steps expect their part at the front of the view. A part
 * that does not parse is left absent or empty, and the later steps still run.
 */
#include "FerrowCore/Models/LinkComponents.hpp"

#include <cctype>

namespace ferrow {
namespace {

bool isSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 rejects it, while
        // "%41" passes and gives 4 * 16 + 1 = 65, the letter "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::optional<std::string> splitScheme(std::string_view& rest) {
    const auto colon = rest.find(':');
    // On failure the view is left untouched, so a link such as "//host/path" still yields its
    // host.
    if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(rest.front())) return std::nullopt;
    const auto scheme = rest.substr(0, colon);
    for (const char c : scheme) {
        if (!isSchemeCharacter(c)) return std::nullopt;
    }
    rest.remove_prefix(colon + 1);
    return std::string(scheme);
}

std::optional<std::string> splitHost(std::string_view& rest) {
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);
    const auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    // The delimiter stays at the front of the rest, because splitQuery has to find the "?" itself.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    // User information goes before the port is cut, as it may hold a colon: "user:pw@host:80"
    // becomes "host:80" and then "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A bracketed IPv6 address contains colons, so it is kept whole, along with its brackets and
    // any port behind them.
    if (!authority.starts_with('[')) {
        if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
            authority = authority.substr(0, colon);
        }
    }
    return percentDecoded(authority);
}

std::vector<LinkQueryItem> splitQuery(std::string_view rest) {
    const auto question = rest.find('?');
    if (question == std::string_view::npos) return {};
    auto query = rest.substr(question + 1);
    std::vector<LinkQueryItem> items;
    while (true) {
        const auto amp = query.find('&');
        // Without a further "&" the count is npos and substr takes everything left; the name below
        // relies on the same rule when there is no "=".
        const auto item = query.substr(0, amp);
        const auto equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals));
        if (!name) return {};
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = percentDecoded(item.substr(equals + 1));
            if (!value) return {};
        }
        items.push_back({std::move(*name), std::move(value)});
        // The end is tested after an item is stored, so a link ending in "?" gives one item with
        // an empty name and no value.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return items;
}

}  // namespace

LinkComponents LinkComponents::split(std::string_view link) {
    LinkComponents components;
    auto rest = link.substr(0, link.find('#'));
    components.scheme = splitScheme(rest);
    components.host = splitHost(rest);
    components.queryItems = splitQuery(rest);
    return components;
}

}  // namespace ferrow
