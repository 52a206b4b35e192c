#pragma once
// The pieces of a plain-text record: a field up to its separator, and a number that is the whole of its text.

#include <charconv>
#include <optional>
#include <string_view>

namespace host {

// The text of `rest` before the first `separator` (all of it where it holds none); `rest` goes on after it.
inline std::string_view takeUntil(std::string_view& rest, char separator) {
    const auto end = rest.find(separator);
    const auto field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

// `text` as a decimal number when that is all it holds; nothing for an empty text or one with anything else in it.
template <class Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace host
