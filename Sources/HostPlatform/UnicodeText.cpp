/*
 * Cleans, splits and transforms UTF-8 text, with ICU supplying character properties and
 * conversions. The loops that decode with U8_NEXT or U8_PREV get a negative value for malformed
 * bytes, and each function decides what that means for it. Characters that are kept are copied as
 * their original bytes, not encoded again. Where ICU itself reports an error, the text comes back
 * unchanged. The functions share no state and can be called in any order.
 */
#include "HostPlatform/UnicodeText.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <memory>

namespace host {

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        // A malformed sequence is not whitespace: it ends the trimming on its side and stays in
        // the text.
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t previous = end;
        UChar32 c = 0;
        // The backward scan stops at begin, so a text of nothing but whitespace ends with both
        // positions equal and gives an empty string.
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string lowercased(std::string_view text) {
    if (text.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status),
                                                             &ucasemap_close);
    if (U_FAILURE(status)) return std::string(text);
    const auto length = static_cast<std::int32_t>(text.size());
    // Lower-casing can grow a text (one code point may become several): ask for the size first.
    const std::int32_t needed = ucasemap_utf8ToLower(map.get(), nullptr, 0, text.data(), length, &status);
    // Measuring without a buffer normally reports an overflow, so that one error is expected here
    // and any other gives up.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
    std::string out(static_cast<std::size_t>(needed), '\0');
    // ICU functions do nothing when the status they are given is already a failure, so the
    // expected overflow has to be cleared before the second call.
    status = U_ZERO_ERROR;
    ucasemap_utf8ToLower(map.get(), out.data(), needed, text.data(), length, &status);
    // The buffer has no room for a terminating zero. ICU reports that as a warning, which
    // U_FAILURE doesn't count as an error.
    if (U_FAILURE(status)) return std::string(text);
    return out;
}

// Goes beyond the ASCII and C1 controls: it also covers the line and paragraph separators and the
// marks, embeddings, overrides and isolates that steer text direction.
bool isControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029 || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string withControlCharactersReplaced(std::string_view text, std::string_view kept) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    out.reserve(text.size());
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // The list of kept characters is searched by byte, so only ASCII characters can be
        // exempted. With "\n" kept, a newline survives while a tab is replaced.
        const bool keep = c >= 0 && c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos;
        const bool control = c >= 0 && (isControlCharacter(static_cast<char32_t>(c)) || c == 0xFFFE || c == 0xFFFF);
        // Malformed bytes are replaced even if kept is not empty, so the result is valid UTF-8.
        if (c < 0 || (control && !keep)) {
            out += kReplacement;
        } else {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        }
    }
    return out;
}

std::string keepingAlphanumerics(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // Letters, marks and numbers stay. Marks are included so that a letter followed by a
        // separate accent keeps it; malformed bytes are dropped without a replacement.
        if (c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        }
    }
    return out;
}

// The pieces are views into the given text, which must outlive them. There is always one piece
// more than there are breaks, so an empty text gives one empty piece, and "a\r\nb" gives "a", an
// empty piece and "b" because the two characters count as separate breaks.
std::vector<std::string_view> splitAtLineBreaks(std::string_view text) {
    static constexpr std::array<std::string_view, 3> wideBreaks = {"\u0085", "\u2028", "\u2029"};
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t width = 0;
        // The range also takes in the vertical tab and the form feed, which lie between these two.
        if (text[at] >= '\n' && text[at] <= '\r') {
            width = 1;
        } else {
            for (const auto wide : wideBreaks) {
                if (text.substr(at).starts_with(wide)) width = wide.size();
            }
        }
        if (width == 0) {
            // Moving on by one byte is enough: in valid UTF-8 none of the wide breaks can begin in
            // the middle of another character.
            ++at;
            continue;
        }
        out.push_back(text.substr(start, at - start));
        at += width;
        start = at;
    }
    out.push_back(text.substr(start));
    return out;
}

std::string canonicallyComposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and must not be deleted.
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr, status);
    // On failure anything already written to out is discarded in favour of the original text.
    return U_SUCCESS(status) ? out : std::string(text);
}

}  // namespace host
