#pragma once
// UTF-8 checks for bytes that come from other programs.

#include <cstdint>
#include <span>
#include <string>

namespace vyra {

bool isValidUtf8(std::span<const std::uint8_t> bytes);

// The bytes as text, every ill-formed sequence (each maximal invalid subpart) replaced by U+FFFD.
std::string decodeUtf8Replacing(std::span<const std::uint8_t> bytes);

}  // namespace vyra
