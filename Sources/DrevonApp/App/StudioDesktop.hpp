#pragma once
// The desktop's file dialogs, clipboard, file manager and link handler, as the studio's operations use them.
// The program uses the Qt and freedesktop ones; tests record what was asked and answer with what they chose.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "VyraKit/Design/VyraLinkOpener.hpp"

namespace drevon::app {

// What a save dialog offers to write.
enum class SaveFileType { html, json, csv, plainText, mapfile };

class StudioDesktop {
public:
    virtual ~StudioDesktop() = default;

    // Runs a modal save dialog that proposes `suggestedName`; none when the user cancels.
    virtual std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                                    SaveFileType type) = 0;
    // Runs a modal open dialog for one existing file or folder, its accept button reading `prompt`; none when the
    // user cancels.
    virtual std::optional<std::filesystem::path> chooseFileOrFolder(const std::string& prompt) = 0;
    // Replaces the clipboard's contents with plain text.
    virtual void copyText(const std::string& text) = 0;
    // Shows the file selected in the file manager; `answer` later tells, on the main thread, what became of it.
    virtual void revealFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) = 0;
    // Opens a file in the desktop's application for it, and hands a link (of any scheme) to the desktop's handler
    // for it; `answer` later tells, on the main thread, what became of it.
    virtual void openFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) = 0;
    virtual void openURL(const std::string& url, std::function<void(vyra::VyraLinkOutcome)> answer) = 0;
};

}  // namespace drevon::app
