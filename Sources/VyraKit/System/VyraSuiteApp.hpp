#pragma once
// The catalogue of the maker's suite: one case per desktop application, this program included. Each case knows its
// product name, bundle identifier and icon symbol, where its bundle is installed, whether a copy runs, and how to
// bring it to the front or start it.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

class VyraWorkspace;

enum class VyraSuiteApp {
    brakka,
    kestrin,
    sorvel,
    quenvar,
    tessalin,
    varnok,
    prellin,
    dunmar,
    mirrendel,
    oskevar,
    halvrin,
    zendrel,
    corvash,
    ildmere,
    brunvik,
    falkrin,
    gethral,
    nyvosk,
    rundell,
    sablor,
    thessor,
    ulmarek,
    vintral,
    wexford,
    yarrick,
    zaltren,
    amvrel,
    dravost,
    tavlen,
    elskar,
    orlenz,
    gorvane,
    harnish,
    joslin,
    kelvask,
    lornet,
    marvesh,
    nolvar,
    ferrow,
    pentrek,
    rostrel,
    sivrant,
    torvesk,
    umbrel,
    pelorin,
    drevon,
    vesklar,
    welmar,
    xandrel,
};
// The product name: letters only, the bundle's name without ".app" and the name a running copy shows.
std::string_view rawValue(VyraSuiteApp app);
// Exact, case-sensitive match of the product name.
std::optional<VyraSuiteApp> fromRawValue(host::Tag<VyraSuiteApp>, std::string_view raw);
// The 49 cases in declaration order.
const std::array<VyraSuiteApp, 49>& allCases(host::Tag<VyraSuiteApp>);

inline std::string_view id(VyraSuiteApp app) { return rawValue(app); }
// "com.brantovel." followed by the product name in lower case.
std::string bundleIdentifier(VyraSuiteApp app);
std::string_view symbolName(VyraSuiteApp app);
// The product name in lower case, which names the application's files and notifications across the suite.
std::string lowercasedName(VyraSuiteApp app);

// "~/Applications/<Name>.app", else "/Applications/<Name>.app", counting only a bundle whose launcher
// (Contents/MacOS/<Name>, the application; <name> in lower case is its command-line tool) exists and may be
// executed; absent when neither has one.
std::optional<std::filesystem::path> installedURL(VyraSuiteApp app);
bool isInstalled(VyraSuiteApp app);
std::filesystem::path launcherPath(const std::filesystem::path& bundle, VyraSuiteApp app);

// A running application of this user matches by bundle identifier, else by display name, both ignoring case.
bool isRunning(VyraSuiteApp app, VyraWorkspace& workspace);
// Main thread only. Activates the first running copy, else starts the installed bundle; false when it neither runs
// nor is installed, or when starting it failed.
bool launch(VyraSuiteApp app, VyraWorkspace& workspace);

}  // namespace vyra
