#pragma once
// Where the fixed tool paths of the system lead on this machine. The system names macOS tools by their
// macOS paths ("/usr/sbin/diskutil", "/usr/libexec/authopen", smartctl's install folders, "/usr/sbin/lsof");
// every run of such a tool, and every check whether it exists, goes through toolPath first.

#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/Bundle.hpp"

namespace host {

// The smartctl the smartctl stand-in runs on Linux.
inline constexpr const char* installedSmartctl = "/usr/sbin/smartctl";

// Linux: the macOS tools map to our stand-ins in Drevon.app/Contents/Resources/bin; smartctl's candidate
// paths map to the smartctl stand-in (which runs the real one) when smartctl is installed; "/usr/sbin/lsof"
// maps to /usr/bin/lsof; anything else is returned unchanged.
// Simulated machine: every tool maps to the stand-in of its name, which replays the machine's recordings
// (a tool without a stand-in is missing there).
// Without a stand-in folder every path is returned unchanged, so the stand-ins count as missing.
std::filesystem::path toolPath(std::string_view macPath);

// The tool a person knows behind a path toolPath gave: the installed smartctl for the smartctl stand-in,
// the path itself for anything else.
std::filesystem::path toolBehindStandIn(const std::filesystem::path& path);

// The folder of the stand-ins: the one of the bundle that holds the running program (found from its own
// location), else, for programs outside any bundle (test programs, a copied binary), this build's folder,
// but only while no other user can change what it holds: whoever could would choose what runs.
std::optional<std::filesystem::path> standInFolder();
std::optional<std::filesystem::path> standInFolder(const std::optional<Bundle>& bundle,
                                                  const std::filesystem::path& buildFolder);

}  // namespace host
