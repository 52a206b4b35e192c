#pragma once
// An image file the user chose for the feedback composer, as an attachment. The size is checked before anything
// is read, so a file over the limit (or a device or pipe chosen by name) is never read into memory.

#include <filesystem>
#include <string_view>
#include <variant>

#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"

namespace vyra {

enum class VyraImageFileRefusal {
    unreadable,  // missing, not a regular file, a failed read, or empty
    tooLarge,    // over the service's limit per screenshot
};

// "image/jpeg" for "jpg" and "jpeg", "image/webp", "image/gif", else "image/png"; the extension in any case.
std::string_view vyraImageMimeType(const std::filesystem::path& file);

// The file's bytes exactly as stored, under its own file name and a new id.
std::variant<VyraFeedbackScreenshot, VyraImageFileRefusal> vyraReadImageFile(const std::filesystem::path& file);

}  // namespace vyra
