/*
 * Cuts, lower-cases and checks UTF-8 text, using ICU for character boundaries and case mapping.
 * The first two functions do not report an ICU failure: they hand back the text unchanged. The
 * functions share no state, and each ICU object is opened and closed within one call.
 */
#include "VyraKit/Utilities/UnicodeText.hpp"

#include <unicode/ucasemap.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace vyra {

std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return text.substr(0, 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status),
                                                                  &ubrk_close);
    if (U_SUCCESS(status)) ubrk_setUText(breaks.get(), utext.get(), &status);
    // Covers a failure of any of the three calls above, since they share `status`.
    if (U_FAILURE(status)) return text;
    // Boundaries of a UTF-8 UText are byte offsets.
    std::int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Gives the first boundary after `end`: for "e" with a combining acute accent (3 bytes)
        // and then "x", the first step goes to 3.
        const std::int32_t next = ubrk_following(breaks.get(), end);
        if (next == UBRK_DONE) return text;
        end = next;
    }
    return text.substr(0, static_cast<std::size_t>(end));
}

std::string lowercased(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status),
                                                             &ucasemap_close);
    if (U_FAILURE(status)) return std::string(text);
    std::string out(text.size(), '\0');
    // Lower case can take more bytes than the original: "İ" has 2 bytes and its lower case 3. The
    // first attempt then overflows but returns the length needed, and the second runs with a
    // buffer of that size.
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const std::int32_t length =
            ucasemap_utf8ToLower(map.get(), out.data(), static_cast<std::int32_t>(out.size()), text.data(),
                                 static_cast<std::int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(length));
            continue;
        }
        // A result that fills the buffer exactly only sets a warning about the missing terminator,
        // which does not count as a failure here.
        if (U_FAILURE(status)) return std::string(text);
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::string(text);
}

bool isValidUtf8(std::string_view bytes) {
    // U8_NEXT takes 32-bit offsets, so long texts are walked in windows; every window but the last
    // stops early enough that no sequence is cut at its edge.
    constexpr std::int64_t windowSize = std::int64_t{1} << 30;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t start = 0; start < length;) {
        const bool last = length - start <= windowSize;
        const auto window = static_cast<std::int32_t>(last ? length - start : windowSize);
        // A sequence has at most 4 bytes, so one that begins before this point still ends inside
        // the window.
        const std::int32_t stop = last ? window : window - 4;
        std::int32_t offset = 0;
        while (offset < stop) {
            UChar32 c = 0;
            U8_NEXT(data + start, offset, window, c);
            if (c < 0) return false;
        }
        // `offset` may have run past `stop` to finish a sequence, so the next window starts on a
        // sequence boundary.
        start += offset;
    }
    return true;
}

}  // namespace vyra
