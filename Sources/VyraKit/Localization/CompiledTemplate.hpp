#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyra {

// A pack template ("Deleted {0} files" → "{0} Dateien gelöscht") ready for matching: the English
// pattern split at its placeholders {0}, {1}, … into literal pieces.
struct CompiledTemplate {
    // n + 1 pieces for n placeholders; either end piece may be empty.
    std::vector<std::string> sourceLiterals;
    std::int64_t placeholderCount = 0;
    std::string targetTemplate;
    // Characters in all pieces together: how specific the pattern is.
    std::int64_t literalWeight = 0;

    // Placeholders are recognised in ascending order from {0} only; a pattern without {0} or with
    // fewer than 2 literal characters does not compile.
    static std::optional<CompiledTemplate> compile(std::string_view pattern, std::string_view translation);

    // The translation with every placeholder replaced by what the text holds in its place, or
    // nothing when the text does not have the pattern's shape (an empty capture included).
    std::optional<std::string> apply(std::string_view text) const;
};

}  // namespace vyra
