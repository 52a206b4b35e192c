#include "HostPlatform/ToolPaths.hpp"

#include <unistd.h>

#include <array>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace host {
namespace {

constexpr std::array<std::string_view, 4> kStandIns = {
    "/usr/sbin/diskutil", "/usr/bin/log", "/usr/bin/tmutil", "/usr/libexec/authopen",
};

constexpr std::array<std::string_view, 4> kSmartctlCandidates = {
    "/opt/homebrew/bin/smartctl", "/usr/local/bin/smartctl", "/opt/local/bin/smartctl", "/usr/sbin/smartctl",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view path) {
    for (const auto entry : list) {
        if (entry == path) return true;
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> standInFolder(const std::optional<Bundle>& bundle,
                                                  const std::filesystem::path& buildFolder) {
    if (bundle) return bundle->resourcesFolder() / "bin";
    if (isGuardedFolder(buildFolder, ::geteuid())) return buildFolder;
    return std::nullopt;
}

std::optional<std::filesystem::path> standInFolder() {
    return standInFolder(Bundle::main(), std::filesystem::path(buildpaths::bundleDir) / "Contents/Resources/bin");
}

std::filesystem::path toolPath(std::string_view macPath) {
    const std::filesystem::path path(macPath);
    const auto standIn = [&](const std::filesystem::path& name) {
        const auto folder = standInFolder();
        // Falls back to the full path asked for, not to the bare name.
        return folder ? *folder / name : path;
    };
    if (isSimulatedMachine() || contains(kStandIns, macPath)) return standIn(path.filename());
    if (contains(kSmartctlCandidates, macPath)) {
        // Without smartctl installed the candidates stay what they are: paths where nothing is found.
        return ::access(installedSmartctl, X_OK) == 0 ? standIn("smartctl") : path;
    }
    if (macPath == "/usr/sbin/lsof") return "/usr/bin/lsof";
    return path;
}

std::filesystem::path toolBehindStandIn(const std::filesystem::path& path) {
    const auto folder = standInFolder();
    return folder && path == *folder / "smartctl" ? std::filesystem::path(installedSmartctl) : path;
}

}  // namespace host
