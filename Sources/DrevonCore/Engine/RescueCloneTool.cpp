#include "DrevonCore/Engine/RescueCloneTool.hpp"

#include <fmt/format.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string_view>

#include "VyraKit/System/VyraBinaryLocator.hpp"
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"
#include "VyraKit/System/VyraLinkHandler.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon {

RescueToolsFound RescueToolsFound::onThisMachine() {
    // Advice is written many times over for one look (each alert, each pillar, each repaint of the studio): the
    // desktop is asked again once its last answer is a few seconds old, or the environment it was asked in changed.
    struct Answer {
        std::chrono::steady_clock::time_point at;
        std::map<std::string, std::string> environment;
        RescueToolsFound found;
    };
    constexpr auto kFresh = std::chrono::seconds(5);
    static std::mutex lock;
    static std::optional<Answer> last;
    const std::lock_guard guard(lock);
    const auto tools = vyra::VyraDesktopToolEnvironment::current();
    const auto now = std::chrono::steady_clock::now();
    if (!last || now - last->at > kFresh || last->environment != tools.environment()) {
        const auto handler = vyra::vyraSchemeHandler("pelorin", tools);
        last = Answer{now, tools.environment(),
                      RescueToolsFound{.pelorinTakesLinks = handler && !handler->isWebBrowser,
                                       .ddrescue = vyra::VyraBinaryLocator::locate("ddrescue", std::nullopt,
                                                                                   {"/usr/sbin", "/sbin"})}};
    }
    return last->found;
}

RescueCloneTool rescueCloneTool(const RescueToolsFound& found) {
    if (found.pelorinTakesLinks) return {"with Pelorin", "Pelorin ile"};
    constexpr std::string_view scan = "drevon scan <disk> --mapfile-out disk.map";
    if (found.ddrescue) {
        // The scan's map as ddrescue's domain: the areas it read come first, the rest in a second run.
        constexpr std::string_view first = "ddrescue -d -m disk.map <device> disk.img rescue.map";
        constexpr std::string_view rest = "ddrescue -d -r3 <device> disk.img rescue.map";
        return {fmt::format("with GNU ddrescue, fed with the mapfile of a surface scan ({}, then {}, then {})", scan,
                            first, rest),
                fmt::format("GNU ddrescue ile, bir yüzey taramasının haritasını vererek ({}, ardından {}, sonra {})",
                            scan, first, rest)};
    }
    return {fmt::format("with GNU ddrescue (not installed here; on Debian: apt install gddrescue), fed with the "
                        "mapfile of a surface scan ({})",
                        scan),
            fmt::format("GNU ddrescue ile (burada kurulu değil; Debian'da: apt install gddrescue), bir yüzey "
                        "taramasının haritasını vererek ({})",
                        scan)};
}

RescueCloneTool rescueCloneTool() { return rescueCloneTool(RescueToolsFound::onThisMachine()); }

std::string ddrescueCloneCommand(const std::string& device, const std::filesystem::path& mapfile) {
    const auto name = std::filesystem::path(device).filename().string();
    const auto image = vyra::shellWord(name + ".img");
    const auto rescueMap = vyra::shellWord(name + ".rescue.map");
    const auto source = vyra::shellWord(device);
    return fmt::format("ddrescue -d -m {} {} {} {} && ddrescue -d -r3 {} {} {}", vyra::shellWord(mapfile.string()),
                       source, image, rescueMap, source, image, rescueMap);
}

}  // namespace drevon
