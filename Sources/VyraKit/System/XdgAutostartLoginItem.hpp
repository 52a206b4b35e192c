#pragma once
// Login items as desktop sessions know them: a desktop entry "<application id>.desktop" in the user's autostart
// folder ($XDG_CONFIG_HOME/autostart). The entry is written atomically and removed to unregister; an entry that is
// there but switched off (Hidden=true, or X-GNOME-Autostart-enabled=false) counts as not registered.

#include <filesystem>
#include <optional>
#include <string>

#include "VyraKit/System/VyraLoginItemService.hpp"

namespace vyra {

class XdgAutostartLoginItem final : public VyraLoginItemService {
public:
    // `applicationID` names the entry's file and must be a plain file name; `executable` is what the session starts.
    XdgAutostartLoginItem(std::string applicationID, std::string name, std::filesystem::path executable,
                          std::filesystem::path autostartFolder);

    // The running program: the main bundle's identifier and name (else the program's file name), its executable,
    // and the autostart folder of the current settings folder.
    static XdgAutostartLoginItem mainApp();

    std::filesystem::path entryFile() const { return autostartFolder_ / (applicationID_ + ".desktop"); }

    // notFound when the application has no usable id or its entry cannot be read.
    VyraLoginItemStatus status() const override;
    // Throws std::invalid_argument when the id or the executable cannot be written into an entry, and
    // std::system_error when the entry cannot be written.
    void registerItem() override;
    // An entry that is not there is already unregistered.
    void unregisterItem() override;

    // The Exec value of a desktop entry that starts `executable` without arguments; absent when the path holds a
    // character an entry cannot carry (a line break or another control character).
    static std::optional<std::string> execValue(const std::filesystem::path& executable);

private:
    bool hasValidID() const;

    std::string applicationID_;
    std::string name_;
    std::filesystem::path executable_;
    std::filesystem::path autostartFolder_;
};

}  // namespace vyra
