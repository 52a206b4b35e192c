#pragma once
// Names that disks store as UTF-16 code units (partition names, long file names) and back.

#include <string>
#include <string_view>

namespace pelorin {

// A lone surrogate becomes U+FFFD, so a damaged name still reads as text.
std::string utf8FromUTF16(std::u16string_view units);
// Bytes that are not UTF-8 become U+FFFD.
std::u16string utf16FromUTF8(std::string_view text);

}  // namespace pelorin
