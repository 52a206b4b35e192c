#pragma once
// What the feedback composer takes from outside itself: the clipboard, the open panel, the feedback service and
// a thread to send on. The sheet uses the desktop's and the service's; tests hand in fakes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VyraKit/Cloud/VyraFeedbackKind.hpp"
#include "VyraKit/Cloud/VyraFeedbackReceipt.hpp"
#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

class QWidget;

namespace vyra {

// Everything one submission sends, taken when the send button is pressed.
struct VyraFeedbackSubmission {
    std::string appName;
    VyraAppVersion version;
    VyraFeedbackKind kind = VyraFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    std::vector<VyraFeedbackScreenshot> screenshots;
    VyraLanguage language;
    std::optional<std::string> baseURL;
};

struct VyraFeedbackSheetServices {
    // The clipboard's image as a PNG attachment; absent when it holds none.
    std::function<std::optional<VyraFeedbackScreenshot>()> readPasteboard;
    // Runs the modal open panel for image files; the chosen files in the panel's order, absent when cancelled.
    std::function<std::optional<std::vector<std::filesystem::path>>()> chooseImageFiles;
    // Sends a submission and returns its receipt; throws its failure. Blocks, so it is called off the main thread.
    std::function<VyraFeedbackReceipt(const VyraFeedbackSubmission&)> submit;
    // Runs a job on a thread other than the main one.
    std::function<void(std::function<void()>)> startInBackground;
};

// The desktop's clipboard, Qt's open panel over `panelParent`, the feedback service over the shared HTTP session,
// and the application's thread pool.
VyraFeedbackSheetServices vyraDesktopFeedbackSheetServices(QWidget* panelParent);

}  // namespace vyra
