#pragma once
// The tabs of the disk-tools workspace, for hosts that show one. Each tab's text value and
// identifier are its case name.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class DiskWorkspaceTab { drives, locks, flasher, benchmark, vaults };

std::string_view rawValue(DiskWorkspaceTab tab);
std::optional<DiskWorkspaceTab> fromRawValue(host::Tag<DiskWorkspaceTab>, std::string_view raw);
const std::array<DiskWorkspaceTab, 5>& allCases(host::Tag<DiskWorkspaceTab>);

inline std::string_view id(DiskWorkspaceTab tab) { return rawValue(tab); }

}  // namespace ferrow
