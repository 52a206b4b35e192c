#pragma once
// The feedback service's operations that need the desktop: the browser and the clipboard.

#include <optional>
#include <string>
#include <string_view>

#include "VyraKit/Cloud/VyraFeedbackKind.hpp"
#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace vyra::VyraFeedbackService {

// Opens the feedback page in the default browser (the desktop's URL handler, started with an argument vector);
// does nothing when no valid page address can be formed. A note at the pointer says the page is on its way until
// the desktop answers. When no browser takes the page, an alert says whether none was found, one was started and
// failed, or the opener failed, and the page's address is put on the clipboard.
void openInBrowser(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                   VyraLanguage language, const std::optional<std::string>& baseURL);

// The clipboard's image as a PNG attachment named "clipboard-<unix seconds>.png": PNG data as it is when not
// empty, else TIFF data, else any image the clipboard holds, re-encoded as PNG. Absent when none gives PNG bytes.
std::optional<VyraFeedbackScreenshot> readScreenshotFromPasteboard();

}  // namespace vyra::VyraFeedbackService
