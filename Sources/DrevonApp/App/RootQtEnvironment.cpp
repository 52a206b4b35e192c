#include "DrevonApp/App/RootQtEnvironment.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "HostPlatform/GuardedFolder.hpp"

extern char** environ;

namespace drevon::app {
namespace {

// Colon-separated lists of folders Qt loads plugins, modules, fonts or keyboard tables from.
constexpr std::array<std::string_view, 7> folderVariables = {
    "QT_PLUGIN_PATH",   "QT_QPA_PLATFORM_PLUGIN_PATH", "QML2_IMPORT_PATH",  "QML_IMPORT_PATH",
    "QT_QPA_FONTDIR",   "QT_QUICK_CONTROLS_STYLE_PATH", "QT_XKB_CONFIG_ROOT",
};

// Names of plugins to load (with their arguments, some of them paths), and files Qt reads its settings from.
constexpr std::array<std::string_view, 13> choiceVariables = {
    "QT_QPA_PLATFORMTHEME",    "QT_STYLE_OVERRIDE",
    "QT_QPA_GENERIC_PLUGINS",  "QT_IM_MODULE",
    "QT_XCB_GL_INTEGRATION",   "QT_QPA_EGLFS_INTEGRATION",
    "QT_WAYLAND_SHELL_INTEGRATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
    "QT_WAYLAND_DECORATION",   "QT_QUICK_CONTROLS_STYLE",
    "QT_LOGGING_CONF",         "QT_QPA_EGLFS_KMS_CONFIG",
    "QT_QPA_PLATFORMTHEME_CONFIG",
};

template <std::size_t N>
bool isOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
    for (const auto candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

// Every entry of the list is a folder only root can change, reached without a link (one that another account could
// re-point after this look); empty entries are skipped, as Qt skips them.
bool onlyRootsFolders(std::string_view list) {
    while (!list.empty()) {
        const auto end = list.find(':');
        const auto entry = list.substr(0, end);
        if (!entry.empty() && (entry.front() != '/' || !host::isGuardedPlace(std::string(entry), 0))) return false;
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return true;
}

}  // namespace

std::vector<std::string> qtVariablesRootMustDrop(const std::map<std::string, std::string>& environment,
                                                 uid_t effectiveUser) {
    std::vector<std::string> dropped;
    if (effectiveUser != 0) return dropped;
    for (const auto& [name, value] : environment) {
        if (isOneOf(name, choiceVariables) || (isOneOf(name, folderVariables) && !onlyRootsFolders(value))) {
            dropped.push_back(name);
        }
    }
    return dropped;
}

void dropQtVariablesRootMustNotTake() {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos) {
            environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
    }
    for (const auto& name : qtVariablesRootMustDrop(environment, ::geteuid())) ::unsetenv(name.c_str());
}

}  // namespace drevon::app
