#pragma once
// Showing files to the user in the desktop's file manager. Best effort: when no file manager
// answers, nothing happens and nothing is reported.

#include <filesystem>

namespace vyra::FileManagerReveal {

// Opens the file's folder with the file selected; opens just the folder when the file manager
// cannot select items.
void selectFile(const std::filesystem::path& file);

void openFolder(const std::filesystem::path& folder);

}  // namespace vyra::FileManagerReveal
