/*
 * Splits a pattern into literal pieces and later matches texts against them. The end pieces are
 * anchored, the middle ones are searched from left to right, and the gaps between them fill the
 * translation's placeholders. apply() needs the pieces that a successful compile() leaves.
 */
#include "VyraKit/Localization/CompiledTemplate.hpp"

#include "VyraKit/Localization/Utf8Characters.hpp"

namespace vyra {
namespace {

std::string placeholder(std::int64_t number) { return "{" + std::to_string(number) + "}"; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` cannot
    // loop forever.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

}  // namespace

std::optional<CompiledTemplate> CompiledTemplate::compile(std::string_view pattern, std::string_view translation) {
    CompiledTemplate compiled;
    std::size_t cursor = 0;
    // "Deleted {0} files" gives "Deleted " and " files", weight 8 + 6 = 14. In "{1} of {0}" only
    // {0} is found, and "{1} of " stays literal.
    for (;;) {
        const std::string next = placeholder(compiled.placeholderCount);
        const std::size_t found = pattern.find(next, cursor);
        if (found == std::string_view::npos) break;
        compiled.sourceLiterals.emplace_back(pattern.substr(cursor, found - cursor));
        ++compiled.placeholderCount;
        cursor = found + next.size();
    }
    if (compiled.placeholderCount == 0) return std::nullopt;
    compiled.sourceLiterals.emplace_back(pattern.substr(cursor));
    for (const auto& piece : compiled.sourceLiterals) {
        compiled.literalWeight += static_cast<std::int64_t>(characterCount(piece));
    }
    if (compiled.literalWeight < 2) return std::nullopt;
    compiled.targetTemplate = std::string(translation);
    return compiled;
}

std::optional<std::string> CompiledTemplate::apply(std::string_view text) const {
    if (static_cast<std::int64_t>(characterCount(text)) < literalWeight) return std::nullopt;
    const std::string& first = sourceLiterals.front();
    const std::string& last = sourceLiterals.back();
    if (!text.starts_with(first) || !text.ends_with(last)) return std::nullopt;
    // The two ends must not overlap, or the unsigned length below would wrap around.
    if (text.size() - last.size() < first.size()) return std::nullopt;
    const std::string_view area = text.substr(first.size(), text.size() - last.size() - first.size());

    std::vector<std::string_view> captures;
    std::size_t position = 0;
    for (std::size_t piece = 1; piece + 1 < sourceLiterals.size(); ++piece) {
        const std::string& middle = sourceLiterals[piece];
        // An empty middle piece means adjacent placeholders, with nothing to tell where one
        // capture ends.
        if (middle.empty()) return std::nullopt;
        // The first occurrence wins, without backtracking: "{0} of {1}" on "3 of 10" captures "3"
        // and "10".
        const std::size_t found = area.find(middle, position);
        if (found == std::string_view::npos) return std::nullopt;
        captures.push_back(area.substr(position, found - position));
        position = found + middle.size();
    }
    captures.push_back(area.substr(position));

    for (const auto capture : captures) {
        if (capture.empty()) return std::nullopt;
    }
    std::string result = targetTemplate;
    for (std::size_t j = 0; j < captures.size(); ++j) {
        replaceAll(result, placeholder(static_cast<std::int64_t>(j)), captures[j]);
    }
    return result;
}

}  // namespace vyra
