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
};

// Reads the entry "<id>" (or "vendor/app.desktop" for "vendor-app.desktop") from the applications folders of the
// data folders the opener's environment names, first found first; none when no folder has it.
std::optional<VyraLinkHandler> vyraDesktopEntryHandler(const std::string& desktopEntry,
                                                       const VyraDesktopToolEnvironment& tools);

// The application the desktop names for links of `scheme` ("pelorin"), asked of its MIME query (`xdg-mime query
// default x-scheme-handler/<scheme>`), run as the opener runs it and with no other environment than the tools'; none
// when there is no query tool, it names nothing, or the entry it names cannot be found. Blocks while the query runs.
std::optional<VyraLinkHandler> vyraSchemeHandler(std::string_view scheme, const VyraDesktopToolEnvironment& tools);

}  // namespace vyra
