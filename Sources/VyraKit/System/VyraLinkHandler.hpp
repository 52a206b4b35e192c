#pragma once
// The application the desktop's MIME defaults name for a kind of link or file: its desktop entry, found the way
// the opener finds it, and whether it is a web browser.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"

namespace vyra {

struct VyraLinkHandler {
    std::string desktopEntry;
    // The program its Exec line starts, as the opener finds it on its PATH; empty when it is not there.
    std::filesystem::path program;
    // Its Categories hold WebBrowser, or it declares http or https links, or its program is that of an installed
    // entry that does.
    bool isWebBrowser = false;
    // It starts a sandbox wrapper that hands the application a file as a document of its own (`flatpak run
    // --file-forwarding … @@ %f @@`): the application is given the file by its name in a document folder.
    bool forwardsDocuments = false;
};

// Reads the entry "<id>" (or "vendor/app.desktop" for "vendor-app.desktop") from the applications folders of the
// data folders the opener's environment names, first found first; none when no folder has it.
std::optional<VyraLinkHandler> vyraDesktopEntryHandler(const std::string& desktopEntry,
                                                       const VyraDesktopToolEnvironment& tools);

// The application the desktop names for links of `scheme` ("pelorin"), read from its MIME lists and entries as its
// MIME query reads them (see VyraMimeDefaults.hpp), in the tools' environment; no program is started. None when
// nothing names the scheme or the entry named cannot be found.
std::optional<VyraLinkHandler> vyraSchemeHandler(std::string_view scheme, const VyraDesktopToolEnvironment& tools);

}  // namespace vyra
