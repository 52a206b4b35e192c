#pragma once
// The tool the advice to clone a failing drive names. The rescue application only where this desktop hands it
// pelorin:// links: advice to use a program the machine cannot open leaves the user with nothing to do. Elsewhere
// GNU ddrescue, fed with the mapfile a surface scan exports so it reads the good areas first, named by the command
// that runs it where it is installed and by the package that brings it where it is not.

#include <filesystem>
#include <optional>
#include <string>

namespace drevon {

struct RescueCloneTool {
    std::string en;  // completes "clone read-only …": "with Pelorin"
    std::string tr;  // completes "… salt-okunur klonlayın": "Pelorin ile"
};

// What this machine has for a rescue: whether an application takes pelorin:// links (a web browser does not
// count), and where GNU ddrescue is.
struct RescueToolsFound {
    bool pelorinTakesLinks = false;
    std::optional<std::filesystem::path> ddrescue;

    // Looked up now: the desktop's handler of pelorin:// links, and ddrescue on PATH or in /usr/bin, /usr/sbin,
    // /sbin.
    static RescueToolsFound onThisMachine();
};

RescueCloneTool rescueCloneTool(const RescueToolsFound& found);
RescueCloneTool rescueCloneTool();

// The two ddrescue runs that clone `device` into an image in the current folder: first only what the scan's
// `mapfile` marks as read, then the rest with three retries, both keeping their progress in one rescue map.
// Paths are quoted for a POSIX shell where they need it.
std::string ddrescueCloneCommand(const std::string& device, const std::filesystem::path& mapfile);

}  // namespace drevon
