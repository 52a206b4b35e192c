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
#include "HostPlatform/HostBackend.hpp"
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

// The advice where no commands can be given, with the reason: the drive could not be told, or its identifier
// names no device of this machine now.
RescueCloneTool toolWithoutSteps(const RescueToolsFound& found, const std::optional<std::string>& diskID) {
    const bool told = diskID && host::matchesDiskIdentifierPattern(*diskID);
    const auto reasonEN = told ? fmt::format("{} is not attached to this machine now", *diskID)
                          : found.ddrescue ? std::string("which drive and device this is could not be told here")
                                           : std::string("which drive this is could not be told here");
    const auto reasonTR = told ? fmt::format("{} şu an bu makineye bağlı değil", *diskID)
                          : found.ddrescue ? std::string("bunun hangi sürücü ve aygıt olduğu burada belirlenemedi")
                                           : std::string("bunun hangi sürücü olduğu burada belirlenemedi");
    const std::string_view installedEN =
        found.ddrescue ? "with GNU ddrescue,"
                       : "with GNU ddrescue (not installed here; on Debian: apt install gddrescue),";
    const std::string_view installedTR =
        found.ddrescue ? "GNU ddrescue ile,"
                       : "GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue),";
    return {fmt::format("{} fed with the mapfile of a surface scan of the drive ({}, so no commands are given)",
                        installedEN, reasonEN),
            fmt::format("{} sürücünün bir yüzey taramasının haritasını vererek ({}, bu yüzden komut verilmiyor)",
                        installedTR, reasonTR)};
}

}  // namespace

std::optional<std::string> rescueDeviceNode(const std::string& path) {
    // A recorded machine names each disk by its identifier, the node its own system had.
    if (host::isSimulatedMachine()) return path;
    const auto resolved = host::makeDiskAliases()->resolveDevicePath(path);
    if (!resolved) return std::nullopt;
    return resolved->path.string();
}

std::optional<DriveRescueSteps> driveRescueSteps(const std::optional<std::filesystem::path>& ddrescue,
                                                 const std::optional<std::string>& diskID) {
    if (!diskID || !host::matchesDiskIdentifierPattern(*diskID)) return std::nullopt;
    // Commands that name a node that is not there would only fail.
    const auto device = rescueDeviceNode("/dev/" + *diskID);
    if (!device) return std::nullopt;
    const auto mapfile = *diskID + ".map";
    auto [first, rest] = ddrescueRunsOf(ddrescue, *device, mapfile);
    return DriveRescueSteps{fmt::format("{} scan {} --mapfile-out {}", vyra::shellWord(drevonToolPath().string()),
                                        vyra::shellWord(*diskID), vyra::shellWord(mapfile)),
                            std::move(first), std::move(rest)};
}

RescueCloneTool rescueCloneTool(const RescueToolsFound& found, const std::optional<std::string>& diskID) {
    if (found.pelorinTakesLinks) return {"with Pelorin", "Pelorin ile"};
    const auto steps = driveRescueSteps(found.ddrescue, diskID);
    if (!steps) return toolWithoutSteps(found, diskID);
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
