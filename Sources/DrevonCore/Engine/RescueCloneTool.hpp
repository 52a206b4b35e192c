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

    // Looked up now: ddrescue on PATH or in /usr/bin, /usr/sbin, /sbin, and the desktop's handler of pelorin://
    // links, read from its MIME lists (no program is started) whenever they changed since the last look.
    static RescueToolsFound onThisMachine();
    // ddrescue looked up now, the handler as already known.
    static RescueToolsFound withPelorinAnswer(bool pelorinTakesLinks);
};

// Whether an application of this desktop, in its current environment, takes pelorin:// links (a web browser does
// not count), read from its MIME lists now.
bool desktopTakesPelorinLinks();

// The commands that clone a drive read-only with GNU ddrescue, one step each, quoted for a POSIX shell: the surface
// scan that writes the map (the tool named by the path it runs from), the areas it read, then the rest with three
// retries, both runs keeping their progress in one rescue map in the current folder. ddrescue is named by the path
// it was found at, so a shell runs the same program whatever its PATH.
struct DriveRescueSteps {
    std::string scan;
    std::string first;
    std::string rest;
};

// For the drive `diskID`, by its device node as the system names it now; none where no drive is known or its
// identifier names no device now (advice then says so rather than handing out commands to fill in, or commands
// for a node that is not there).
std::optional<DriveRescueSteps> driveRescueSteps(const std::optional<std::filesystem::path>& ddrescue,
                                                 const std::optional<std::string>& diskID);

// The device node a disk's /dev form names now ("/dev/disk3", "/dev/rdisk3" → "/dev/sdc"); none where the
// identifier names no device of this machine now. Any other path, and every path on a recorded machine, as it is.
std::optional<std::string> rescueDeviceNode(const std::string& path);

// The advice's tool, with the steps for the drive where it is known.
RescueCloneTool rescueCloneTool(const RescueToolsFound& found, const std::optional<std::string>& diskID = std::nullopt);
RescueCloneTool rescueCloneTool(const std::optional<std::string>& diskID = std::nullopt);

// The two ddrescue runs that clone `device` into an image in the current folder: first only what the scan's
// `mapfile` marks as read, then the rest with three retries, both keeping their progress in one rescue map.
// Paths are quoted for a POSIX shell where they need it; ddrescue by the path it was found at, else by its name.
std::string ddrescueCloneCommand(const std::optional<std::filesystem::path>& ddrescue, const std::string& device,
                                 const std::filesystem::path& mapfile);

}  // namespace drevon
