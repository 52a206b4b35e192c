#pragma once
// The desktop's default application for a MIME type, read from its MIME lists and desktop entries the way its MIME
// query (`xdg-mime query default`) reads them, with no program started: the [Default Applications] of every
// mimeapps.list (desktop-specific first) in the configuration folders, then in the data folders' applications
// folders; then the first defaults.list or mimeinfo.cache line; then the installed entry declaring the type with the
// highest InitialPreference.

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"

namespace vyra {

// The desktop entry id ("pelorin.desktop", "vendor-app.desktop" for vendor/app.desktop); none when nothing names or
// declares the type. A listed entry counts only where it is installed and its program is there.
std::optional<std::string> vyraDefaultDesktopEntry(std::string_view mimeType, const VyraDesktopToolEnvironment& tools);

// What a file looked like when seen: a file replaced, written or removed looks different.
struct VyraFileLook {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const VyraFileLook& other) const;
};

// The looks of every file and folder the answer is read from (the lists, the applications folders and the folders
// in them): the same looks, the same answer.
std::vector<VyraFileLook> vyraMimeDefaultsLook(const VyraDesktopToolEnvironment& tools);

// The folders the answer is read from: those holding the lists, the applications folders and the vendor folders in
// them. A change of the answer shows as a change in one of them.
std::vector<std::filesystem::path> vyraMimeDefaultsFolders(const VyraDesktopToolEnvironment& tools);

}  // namespace vyra
