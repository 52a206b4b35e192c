/*
 * Cuts a UTF-8 text after a given number of characters, with ICU finding where each one ends.
 */
#include "HostPlatform/CharacterPrefix.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>

namespace host {

std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count) return std::string(text);  // never more characters than bytes
    if (count == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
    // ICU calls do nothing once the status holds a failure, so one check covers both opens; the
    // count is then taken as bytes.
    if (U_FAILURE(status)) return std::string(text.substr(0, count));
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status)) return std::string(text.substr(0, count));
    // Positions of a UTF-8 text are byte offsets.
    std::int32_t end = ubrk_first(breaks.get());
    // An "e" with a combining accent is three bytes but one step, so a count of 1 leaves `end` at
    // 3.
    for (std::size_t taken = 0; taken < count; ++taken) {
        const std::int32_t next = ubrk_next(breaks.get());
        if (next == UBRK_DONE) return std::string(text);
        end = next;
    }
    return std::string(text.substr(0, static_cast<std::size_t>(end)));
}

}  // namespace host
