/*
 * Turns a link into one typed command, or into nothing when the link does not parse or has another
 * scheme. parse lowers the host word, looks it up in a fixed table of synonyms and builds the
 * command for the matching route, handing over a query value where that route takes one. Values
 * are passed on as they stand, without checking that the disk or path exists.
 */
#include "DrevonCore/Engine/SmartURLCommand.hpp"

#include <array>
#include <map>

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

// Entries must be lower case, since parse lowers the link's host before comparing.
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

// Query values by lower-cased name. Items without "=" carry no value and are left out; when a
// name repeats, its first value counts.
std::map<std::string, std::string> queryValues(const host::UrlComponents& url) {
    std::map<std::string, std::string> values;
    if (!url.queryItems) return values;
    for (const auto& item : *url.queryItems) {
        // emplace leaves an existing key alone, which makes the first value win: "disk=a&DISK=b"
        // yields "a".
        if (item.value) values.emplace(host::lowercased(item.name), *item.value);
    }
    return values;
}

std::optional<std::string> valueOf(const std::map<std::string, std::string>& values, const std::string& name) {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<SmartURLCommand> SmartURLCommand::parse(std::string_view url) {
    const auto components = host::UrlComponents::parse(url);
    if (!components || host::lowercased(components->scheme) != kScheme) return std::nullopt;

    // A link without a host becomes the empty word, which has its own row in the table.
    const auto hostWord = host::lowercased(components->host.value_or(""));
    const auto values = queryValues(*components);
    for (const auto& row : kHosts) {
        if (row.host != hostWord) continue;
        switch (row.route) {
            // A missing value still opens the view, just with nothing selected.
            case Route::health: return openHealth(valueOf(values, "disk"));
            case Route::surface: return openSurface(valueOf(values, "path"));
            case Route::integrity: return openIntegrity();
            case Route::history: return openHistory();
            case Route::settings: return openSettings();
            case Route::audit: return runAudit();
        }
    }
    return openHealth(std::nullopt);
}

}  // namespace drevon
