#pragma once
// What the tests of the deleted-entry scanners and the lost partition hunter share: payloads and
// their digests, the paths of found items, and the formatting tools that make real images.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/RecoverableFileItem.hpp"

namespace scansupport {

std::string digestOf(std::string_view bytes);
std::span<const std::uint8_t> bytesOf(std::string_view text);
// Printable bytes that differ from their neighbours, so a shifted or truncated read shows.
std::string patternText(std::size_t length, char seed);
// A disk image's bytes, read whole.
std::vector<std::uint8_t> readImage(const std::filesystem::path& path);
// Writes the bytes as the image at `path`.
void writeImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// The relative path of each item, in order.
std::vector<std::string> paths(const std::vector<pelorin::RecoverableFileItem>& items);

// Runs a tool from the system's packages and expects it to succeed; use inside ASSERT_NO_FATAL_FAILURE.
void runTool(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace scansupport
