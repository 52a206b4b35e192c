#include "DrevonCore/Engine/RescueCloneTool.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "DrevonCore/Services/DrevonToolPath.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "VyraKit/System/VyraBinaryLocator.hpp"
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"
#include "VyraKit/System/VyraLinkHandler.hpp"
#include "VyraKit/System/VyraMimeDefaults.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon {

RescueToolsFound RescueToolsFound::onThisMachine() {
    // Advice is written many times over for one look (each alert, each pillar, each repaint of the studio): the
    // desktop's lists are read again only once one of their files changed, or the environment they are read in.
    struct Answer {
        std::map<std::string, std::string> environment;
        std::vector<vyra::VyraFileLook> looks;
        bool pelorinTakesLinks = false;
    };
    static std::mutex lock;
    static std::optional<Answer> last;
    const auto tools = vyra::VyraDesktopToolEnvironment::current();
    auto looks = vyra::vyraMimeDefaultsLook(tools);
    const std::lock_guard guard(lock);
    if (!last || last->environment != tools.environment() || last->looks != looks) {
        last = Answer{tools.environment(), std::move(looks), desktopTakesPelorinLinks()};
    }
    return withPelorinAnswer(last->pelorinTakesLinks);
}

RescueToolsFound RescueToolsFound::withPelorinAnswer(bool pelorinTakesLinks) {
    return {.pelorinTakesLinks = pelorinTakesLinks,
            .ddrescue = vyra::VyraBinaryLocator::locate("ddrescue", std::nullopt, {"/usr/sbin", "/sbin"})};
}

bool desktopTakesPelorinLinks() {
    const auto handler = vyra::vyraSchemeHandler("pelorin", vyra::VyraDesktopToolEnvironment::current());
    return handler && !handler->isWebBrowser;
}

namespace {

// Both ddrescue runs, from the map `mapfile` into an image named after the device.
std::pair<std::string, std::string> ddrescueRuns(const std::string& source, const std::string& mapfile,
                                                 const std::string& image, const std::string& rescueMap) {
    return {fmt::format("ddrescue -d -m {} {} {} {}", mapfile, source, image, rescueMap),
            fmt::format("ddrescue -d -r3 {} {} {}", source, image, rescueMap)};
}

std::pair<std::string, std::string> ddrescueRunsOf(const std::string& device, const std::filesystem::path& mapfile) {
    const auto name = std::filesystem::path(device).filename().string();
    return ddrescueRuns(vyra::shellWord(device), vyra::shellWord(mapfile.string()), vyra::shellWord(name + ".img"),
                        vyra::shellWord(name + ".rescue.map"));
}

}  // namespace

std::string rescueDeviceNode(const std::string& path) {
    const auto resolved = host::makeDiskAliases()->resolveDevicePath(path);
    // A simulated machine opens an image file for the disk: the advice names the disk as the system would.
    return resolved && resolved->path.string().starts_with("/dev/") ? resolved->path.string() : path;
}

DriveRescueSteps driveRescueSteps(const std::optional<std::string>& diskID) {
    const auto tool = vyra::shellWord(drevonToolPath().string());
    if (!diskID || !host::matchesDiskIdentifierPattern(*diskID)) {
        auto [first, rest] = ddrescueRuns("<device>", "disk.map", "disk.img", "rescue.map");
        return {tool + " scan <disk> --mapfile-out disk.map", std::move(first), std::move(rest)};
    }
    const auto mapfile = *diskID + ".map";
    auto [first, rest] = ddrescueRunsOf(rescueDeviceNode("/dev/" + *diskID), mapfile);
    return {fmt::format("{} scan {} --mapfile-out {}", tool, vyra::shellWord(*diskID), vyra::shellWord(mapfile)),
            std::move(first), std::move(rest)};
}

RescueCloneTool rescueCloneTool(const RescueToolsFound& found, const std::optional<std::string>& diskID) {
    if (found.pelorinTakesLinks) return {"with Pelorin", "Pelorin ile"};
    const auto steps = driveRescueSteps(diskID);
    if (found.ddrescue) {
        // The scan's map as ddrescue's domain: the areas it read come first, the rest in a second run.
        return {fmt::format("with GNU ddrescue, fed with the mapfile of a surface scan ({}, then {}, then {})",
                            steps.scan, steps.first, steps.rest),
                fmt::format("GNU ddrescue ile, bir yüzey taramasının haritasını vererek ({}, ardından {}, sonra {})",
                            steps.scan, steps.first, steps.rest)};
    }
    return {fmt::format("with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the "
                        "mapfile of a surface scan ({})",
                        steps.scan),
            fmt::format("GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), bir yüzey "
                        "taramasının haritasını vererek ({})",
                        steps.scan)};
}

RescueCloneTool rescueCloneTool(const std::optional<std::string>& diskID) {
    return rescueCloneTool(RescueToolsFound::onThisMachine(), diskID);
}

std::string ddrescueCloneCommand(const std::string& device, const std::filesystem::path& mapfile) {
    const auto [first, rest] = ddrescueRunsOf(device, mapfile);
    return first + " && " + rest;
}

}  // namespace drevon
