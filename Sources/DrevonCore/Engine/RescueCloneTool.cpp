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

// The word a shell runs ddrescue by: the path it was found at, else its name.
std::string ddrescueWord(const std::optional<std::filesystem::path>& ddrescue) {
    return ddrescue ? vyra::shellWord(ddrescue->string()) : std::string("ddrescue");
}

// Both ddrescue runs of `device` into an image named after it, from the map `mapfile`.
std::pair<std::string, std::string> ddrescueRunsOf(const std::optional<std::filesystem::path>& ddrescue,
                                                   const std::string& device, const std::filesystem::path& mapfile) {
    const auto program = ddrescueWord(ddrescue);
    const auto name = std::filesystem::path(device).filename().string();
    const auto source = vyra::shellWord(device);
    const auto image = vyra::shellWord(name + ".img");
    const auto rescueMap = vyra::shellWord(name + ".rescue.map");
    return {fmt::format("{} -d -m {} {} {} {}", program, vyra::shellWord(mapfile.string()), source, image, rescueMap),
            fmt::format("{} -d -r3 {} {} {}", program, source, image, rescueMap)};
}

}  // namespace

std::string rescueDeviceNode(const std::string& path) {
    const auto resolved = host::makeDiskAliases()->resolveDevicePath(path);
    // A simulated machine opens an image file for the disk: the advice names the disk as the system would.
    return resolved && resolved->path.string().starts_with("/dev/") ? resolved->path.string() : path;
}

std::optional<DriveRescueSteps> driveRescueSteps(const std::optional<std::filesystem::path>& ddrescue,
                                                 const std::optional<std::string>& diskID) {
    if (!diskID || !host::matchesDiskIdentifierPattern(*diskID)) return std::nullopt;
    const auto mapfile = *diskID + ".map";
    auto [first, rest] = ddrescueRunsOf(ddrescue, rescueDeviceNode("/dev/" + *diskID), mapfile);
    return DriveRescueSteps{fmt::format("{} scan {} --mapfile-out {}", vyra::shellWord(drevonToolPath().string()),
                                        vyra::shellWord(*diskID), vyra::shellWord(mapfile)),
                            std::move(first), std::move(rest)};
}

RescueCloneTool rescueCloneTool(const RescueToolsFound& found, const std::optional<std::string>& diskID) {
    if (found.pelorinTakesLinks) return {"with Pelorin", "Pelorin ile"};
    const auto steps = driveRescueSteps(found.ddrescue, diskID);
    if (!steps) {
        return {found.ddrescue ? "with GNU ddrescue, fed with the mapfile of a surface scan of the drive (which drive "
                                 "and device this is could not be told here, so no commands are given)"
                               : "with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with "
                                 "the mapfile of a surface scan of the drive (which drive this is could not be told "
                                 "here, so no commands are given)",
                found.ddrescue ? "GNU ddrescue ile, sürücünün bir yüzey taramasının haritasını vererek (bunun hangi "
                                 "sürücü ve aygıt olduğu burada belirlenemedi, bu yüzden komut verilmiyor)"
                               : "GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), sürücünün "
                                 "bir yüzey taramasının haritasını vererek (bunun hangi sürücü olduğu burada "
                                 "belirlenemedi, bu yüzden komut verilmiyor)"};
    }
    if (found.ddrescue) {
        // The scan's map as ddrescue's domain: the areas it read come first, the rest in a second run.
        return {fmt::format("with GNU ddrescue, fed with the mapfile of a surface scan ({}, then {}, then {})",
                            steps->scan, steps->first, steps->rest),
                fmt::format("GNU ddrescue ile, bir yüzey taramasının haritasını vererek ({}, ardından {}, sonra {})",
                            steps->scan, steps->first, steps->rest)};
    }
    return {fmt::format("with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the "
                        "mapfile of a surface scan ({})",
                        steps->scan),
            fmt::format("GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), bir yüzey "
                        "taramasının haritasını vererek ({})",
                        steps->scan)};
}

RescueCloneTool rescueCloneTool(const std::optional<std::string>& diskID) {
    return rescueCloneTool(RescueToolsFound::onThisMachine(), diskID);
}

std::string ddrescueCloneCommand(const std::optional<std::filesystem::path>& ddrescue, const std::string& device,
                                 const std::filesystem::path& mapfile) {
    const auto [first, rest] = ddrescueRunsOf(ddrescue, device, mapfile);
    return first + " && " + rest;
}

}  // namespace drevon
