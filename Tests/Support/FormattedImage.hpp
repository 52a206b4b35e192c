#pragma once
// A test's own disk image: a sparse file of a given size, formatted by one of the system's mkfs tools.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Makes `image` (`megabytes` MiB) and runs `mkfs` with `arguments` and the image's path; a failing mkfs fails the
// test. Returns `image`.
std::filesystem::path formattedImage(const std::filesystem::path& image, const std::string& mkfs,
                                     std::vector<std::string> arguments, std::uintmax_t megabytes = 16);

// An ext4 image labelled `label`, made as `label`.img in `folder`.
std::filesystem::path ext4Image(const std::filesystem::path& folder, const std::string& label,
                                std::uintmax_t megabytes = 16);

}  // namespace testsupport
