#pragma once
// Regular expressions in the ICU syntax (the one the platform's regular-expression class accepts), over UTF-8 text.
// Positions are byte offsets into the UTF-8 text. A compiled expression is immutable and may be shared by threads.

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct RegexOptions {
    bool caseInsensitive = false;
    bool anchorsMatchLines = false;         // ^ and $ match at line breaks too
    bool dotMatchesLineSeparators = false;  // . matches line breaks too
};

class RegexError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct RegexRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const RegexRange&) const = default;
};

struct RegexMatch {
    // Index 0 is the whole match, then one entry per capture group; a group that took no part is absent.
    std::vector<std::optional<RegexRange>> ranges;
    std::vector<std::optional<std::string>> captures;

    // The text of group `index`; absent when the group took no part or does not exist.
    std::optional<std::string> group(std::size_t index = 0) const {
        return index < captures.size() ? captures[index] : std::nullopt;
    }
};

class Regex {
public:
    // Throws RegexError when the pattern does not compile; for patterns written in the code.
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    // Absent when the pattern does not compile; for patterns that come from data.
    static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {});

    const std::string& pattern() const;
    std::size_t captureGroupCount() const;

    bool test(std::string_view text) const;
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;

    // Replaces every match with `replacement`, in which "$n" stands for group n (digits are read while they still
    // name a group; a group that took no part gives nothing), "\" makes the next character literal, and a "$"
    // not followed by a digit is itself.
    std::string replaceAll(std::string_view text, std::string_view replacement) const;

private:
    struct Compiled;
    explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    static std::shared_ptr<const Compiled> compilePattern(std::string_view pattern, RegexOptions options,
                                                          std::string* error);

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace host
