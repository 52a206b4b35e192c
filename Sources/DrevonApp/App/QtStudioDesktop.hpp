#pragma once
// The studio's desktop services on Qt: file dialogs, the clipboard and the desktop's URL handlers, and the file
// manager over org.freedesktop.FileManager1. Used on the main thread of a QApplication.

#include "DrevonApp/App/StudioDesktop.hpp"

namespace drevon::app {

class QtStudioDesktop final : public StudioDesktop {
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const std::string& suggestedName,
                                                            SaveFileType type) override;
    std::optional<std::filesystem::path> chooseFileOrFolder(const std::string& prompt) override;
    void copyText(const std::string& text) override;
    void revealFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) override;
    void openFile(const std::filesystem::path& file, std::function<void(vyra::VyraLinkOutcome)> answer) override;
    void openURL(const std::string& url, std::function<void(vyra::VyraLinkOutcome)> answer) override;
};

}  // namespace drevon::app
