#include "DrevonCore/Engine/SmartURLCommand.hpp"

#include <array>

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"

namespace drevon {
namespace {

constexpr std::string_view kScheme = "drevon";

enum class Route { health, surface, integrity, history, settings, audit };

struct HostRow {
    std::string_view host;
    Route route;
};

constexpr std::array<HostRow, 16> kHosts = {{
    {"", Route::health},
    {"health", Route::health},
    {"smart", Route::health},
    {"overview", Route::health},
    {"surface", Route::surface},
    {"scan", Route::surface},
    {"badsector", Route::surface},
    {"verify", Route::integrity},
    {"integrity", Route::integrity},
    {"stress", Route::integrity},
    {"benchmark", Route::integrity},
    {"history", Route::history},
    {"report", Route::history},
    {"reports", Route::history},
    {"settings", Route::settings},
    {"audit", Route::audit},
}};

}  // namespace

std::optional<SmartURLCommand> SmartURLCommand::parse(std::string_view url) {
    const auto components = host::UrlComponents::parse(url);
    if (!components || host::lowercased(components->scheme) != kScheme) return std::nullopt;

    const auto hostWord = host::lowercased(components->host.value_or(""));
    const host::UrlQueryValues query(*components);
    for (const auto& row : kHosts) {
        if (row.host != hostWord) continue;
        switch (row.route) {
            case Route::health: return openHealth(query.value("disk"));
            case Route::surface: return openSurface(query.value("path"));
            case Route::integrity: return openIntegrity();
            case Route::history: return openHistory();
            case Route::settings: return openSettings();
            case Route::audit: return runAudit();
        }
    }
    return openHealth(std::nullopt);
}

}  // namespace drevon
