#pragma once
// Shows files to the user in the desktop's file manager: org.freedesktop.FileManager1 over the session bus, else
// the desktop's opener on the folder. Nothing waits on the calling thread, whatever the file manager or the
// opener does, and the answer says what became of it.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "VyraKit/Design/VyraLinkOpener.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra::VyraFileManagerReveal {

// Shows the file selected in its folder; opens just the folder when no file manager answers on the bus within
// `fileManagerPatience` (its start by the bus included). `answer` runs later on the calling thread's event loop, as
// the link opener's does for the folder.
void selectFile(const std::filesystem::path& file, std::function<void(VyraLinkOutcome)> answer,
                std::chrono::milliseconds fileManagerPatience = std::chrono::seconds(8));

void openFolder(const std::filesystem::path& folder, std::function<void(VyraLinkOutcome)> answer);

// One sentence saying why `shown` was not shown, told apart by whether no application took it or one was started
// and failed; none when it was shown.
std::optional<std::string> failureText(VyraLinkOutcome outcome, const std::filesystem::path& shown,
                                       VyraLanguage language);

}  // namespace vyra::VyraFileManagerReveal
