/*
 * Finds the end of the first few user-perceived characters with an ICU break iterator and returns
 * that part of the caller's text as a view, without copying.
 */
#include "VyraKit/Utilities/UserCharacters.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>

namespace vyra {

std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(0, 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                  &ubrk_close);
    if (U_SUCCESS(status)) ubrk_setUText(breaks.get(), utext.get(), &status);
    // When ICU cannot set up the iterator, the text comes back uncut, so the result can then be
    // longer than `count` characters.
    if (U_FAILURE(status)) return text;
    // Boundaries of a UTF-8 UText are byte offsets.
    std::int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each step moves one whole character: for "\r\nab" and a count of 2, `end` goes from 0 to
        // 2 and then 3.
        const std::int32_t next = ubrk_following(breaks.get(), end);
        if (next == UBRK_DONE) return text;
        end = next;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

}  // namespace vyra
