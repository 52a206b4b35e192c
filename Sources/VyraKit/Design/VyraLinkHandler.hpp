#pragma once
// The application the desktop's MIME defaults name for a kind of link or file: its desktop entry, found the way
// the opener finds it, and whether it is a web browser.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace vyra {

struct VyraLinkHandler {
    std::string desktopEntry;
    // The program its Exec line starts, as found on the PATH; empty when it is not there.
    std::filesystem::path program;
    // Its Categories hold WebBrowser, or it declares http or https links, or its program is that of an installed
    // entry that does.
    bool isWebBrowser = false;
};

// Reads the entry "<id>" (or "vendor/app.desktop" for "vendor-app.desktop") from the applications folders of
// $XDG_DATA_HOME and $XDG_DATA_DIRS, first found first; none when no folder has it.
std::optional<VyraLinkHandler> vyraDesktopEntryHandler(const std::string& desktopEntry);

// Whether a process started under `ancestor` (its child, or theirs) runs `program`, as its executable or as the
// script its interpreter runs.
bool vyraRunsUnder(pid_t ancestor, const std::filesystem::path& program);

}  // namespace vyra
