/*
 * Compiles patterns with ICU and runs them over UTF-8 text, giving matches as byte ranges with
 * copies of the matched text. The compiled pattern is held through a shared pointer to const, so
 * copies of an expression share it, while every search makes a matcher of its own and leaves no
 * state behind. Searching and replacing both go through forEachMatch, whose visitor decides after
 * each match whether to go on. Both ways of building an expression go through compilePattern and
 * differ only in how they report a bad pattern.
 */
#include "HostPlatform/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>

namespace host {

struct Regex::Compiled {
    std::string pattern;
    std::unique_ptr<icu::RegexPattern> icuPattern;
    std::size_t groupCount = 0;
};

namespace {

struct UTextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// Runs `visit` for each match in order until it returns false. Matching stops quietly at an ICU error (such as
// a pattern that exhausts the backtracking stack on this text), as if nothing more matched.
void forEachMatch(const icu::RegexPattern& pattern, std::string_view text,
                  const std::function<bool(const RegexMatch&)>& visit) {
    UErrorCode status = U_ZERO_ERROR;
    // The text is wrapped, not copied, so it must stay alive for the whole search. Native
    // positions of a UTF-8 UText are byte offsets, which is why start64 and end64 can go straight
    // into substr.
    std::unique_ptr<UText, UTextCloser> input(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    // ICU functions do nothing when handed a failed status, so this one check covers both the
    // opening of the text and the making of the matcher.
    if (U_FAILURE(status)) return;
    matcher->reset(input.get());
    const auto groups = static_cast<std::size_t>(matcher->groupCount());
    // After an empty match ICU's find moves on by itself, so a pattern such as "x*" cannot hold
    // the loop in one place.
    while (matcher->find(status) && U_SUCCESS(status)) {
        RegexMatch match;
        match.ranges.reserve(groups + 1);
        match.captures.reserve(groups + 1);
        for (std::size_t g = 0; g <= groups; ++g) {
            const auto start = matcher->start64(static_cast<int32_t>(g), status);
            const auto end = matcher->end64(static_cast<int32_t>(g), status);
            // A group that took no part has start -1. It still gets an empty entry in both lists,
            // so that index and group number stay equal: "(a)|(b)" on "b" gives group 1 absent and
            // group 2 at location 0, length 1.
            if (U_FAILURE(status) || start < 0 || end < start) {
                match.ranges.emplace_back();
                match.captures.emplace_back();
                continue;
            }
            const RegexRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
            match.ranges.emplace_back(range);
            match.captures.emplace_back(std::string(text.substr(range.location, range.length)));
        }
        // The match lives only for this round of the loop, so a visitor that wants to keep it must
        // copy it.
        if (!visit(match)) return;
    }
}

// Expands one replacement by a single pass over its characters. The captures must hold at least
// the whole match, or the subtraction below would wrap around.
void appendExpanded(std::string& out, std::string_view replacement, const RegexMatch& match) {
    const std::size_t groups = match.captures.size() - 1;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char c = replacement[i];
        // A backslash at the very end has nothing to escape and falls through to the last branch,
        // which keeps it as text.
        if (c == '\\' && i + 1 < replacement.size()) {
            out += replacement[++i];
        } else if (c == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
            std::size_t group = static_cast<std::size_t>(replacement[++i] - '0');
            // The first digit is taken as it is, further ones only while the number still names a
            // group. With 3 groups, "$12" gives group 1 followed by a literal "2", because 12 is
            // more than 3; with 12 groups it gives group 12. The bound also keeps the number from
            // overflowing.
            while (i + 1 < replacement.size() && replacement[i + 1] >= '0' && replacement[i + 1] <= '9') {
                const std::size_t longer = group * 10 + static_cast<std::size_t>(replacement[i + 1] - '0');
                if (longer > groups) break;
                group = longer;
                ++i;
            }
            if (auto text = match.group(group)) out += *text;
        } else {
            out += c;
        }
    }
}

}  // namespace

std::shared_ptr<const Regex::Compiled> Regex::compilePattern(std::string_view pattern, RegexOptions options,
                                                             std::string* error) {
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    const auto source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        if (error != nullptr) {
            *error = fmt::format("invalid regular expression \"{}\": {} at offset {}", pattern, u_errorName(status),
                                 parseError.offset);
        }
        return nullptr;
    }
    // The group count is read from a matcher, made here for that purpose alone. If it cannot be
    // made, the count is 0 and the pattern is still accepted.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
    const auto groups = U_SUCCESS(status) ? std::max(matcher->groupCount(), 0) : 0;
    return std::make_shared<const Regex::Compiled>(
        Regex::Compiled{std::string(pattern), std::move(compiled), static_cast<std::size_t>(groups)});
}

Regex::Regex(std::string_view pattern, RegexOptions options) {
    std::string error;
    compiled_ = compilePattern(pattern, options, &error);
    // Past this check compiled_ is not null, which the other methods rely on when they dereference
    // it.
    if (!compiled_) throw RegexError(error);
}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
    auto compiled = compilePattern(pattern, options, nullptr);
    if (!compiled) return std::nullopt;
    return Regex(std::move(compiled));
}

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::size_t Regex::captureGroupCount() const {
    return compiled_->groupCount;
}

bool Regex::test(std::string_view text) const { return firstMatch(text).has_value(); }

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    std::optional<RegexMatch> first;
    forEachMatch(*compiled_->icuPattern, text, [&](const RegexMatch& match) {
        first = match;
        // Returning false ends the search after one match, so the rest of the text is not scanned.
        return false;
    });
    return first;
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    forEachMatch(*compiled_->icuPattern, text, [&](const RegexMatch& match) {
        matches.push_back(match);
        return true;
    });
    return matches;
}

// Copies the text between matches and expands the replacement at each. For "a1b2", pattern "\d"
// and replacement "<$0>", it appends "a", "<1>", "b", "<2>" and then the empty rest. Without a
// match the whole text comes back unchanged.
std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const {
    std::string out;
    std::size_t copied = 0;
    forEachMatch(*compiled_->icuPattern, text, [&](const RegexMatch& match) {
        const auto& whole = *match.ranges[0];
        out.append(text.substr(copied, whole.location - copied));
        appendExpanded(out, replacement, match);
        copied = whole.location + whole.length;
        return true;
    });
    out.append(text.substr(copied));
    return out;
}

}  // namespace host
