/*
 * Converts between UTF-16 and UTF-8 through ICU's UnicodeString, whose lengths are 32-bit.
 */
#include "PelorinCore/Engine/UTF16Text.hpp"

#include <unicode/unistr.h>

namespace pelorin {

std::string utf8FromUTF16(std::u16string_view units) {
    std::string text;
    icu::UnicodeString(units.data(), static_cast<std::int32_t>(units.size())).toUTF8String(text);
    return text;
}

std::u16string utf16FromUTF8(std::string_view text) {
    const auto unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The length is passed along because ICU's buffer need not end in a zero.
    return std::u16string(unicode.getBuffer(), static_cast<std::size_t>(unicode.length()));
}

}  // namespace pelorin
