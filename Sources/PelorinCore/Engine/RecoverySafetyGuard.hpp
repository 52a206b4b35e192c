#pragma once
// Decides whether a folder may receive files recovered from a source (a folder, a raw disk such as
// /dev/rdisk4, or a disk image) without destroying what is still to be recovered: not the source or
// inside it, not on its volume, not on the physical drive being scanned, not over a source image,
// and writable. Stateless; volume facts come from the installed RecoveryVolumeProbe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "PelorinCore/Models/RecoveryDestinationAssessment.hpp"

namespace pelorin::RecoverySafetyGuard {

// Throws RecoverySafetyError. With `enforceSameVolumeGuard` false only an empty destination and one
// that cannot be written are refused. Creates nothing.
void validate(std::string_view sourcePath, std::string_view destinationDirectory, bool sourceIsImageFile,
              bool enforceSameVolumeGuard);

// Never fails: a file-system query that fails counts as unknown.
RecoveryDestinationAssessment assess(std::string_view sourcePath, std::string_view destinationDirectory,
                                     bool sourceIsImageFile);

// The standardised path itself when something exists there, else its nearest existing parent; "/"
// when none exists.
std::string existingAncestorPath(std::string_view path);
// Of the nearest existing ancestor, links followed.
std::optional<std::string> mountPoint(std::string_view path);
std::optional<std::uint64_t> deviceID(std::string_view path);
std::optional<std::string> mountedDevicePath(std::string_view path);

}  // namespace pelorin::RecoverySafetyGuard
