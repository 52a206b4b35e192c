/*
 * Names the ways a volume can be found and declares the lookups between a status, its stored name
 * and its labels.
 */
#pragma once
// How the lost partition hunter came upon a volume.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

enum class VolumeDiscoveryStatus { activePartition, backupGPT, lostDeleted };

std::string_view rawValue(VolumeDiscoveryStatus status);
// The tag selects the enum, since overloads cannot differ by return type alone.
std::optional<VolumeDiscoveryStatus> fromRawValue(host::Tag<VolumeDiscoveryStatus>, std::string_view raw);
const std::array<VolumeDiscoveryStatus, 3>& allCases(host::Tag<VolumeDiscoveryStatus>);
std::string_view labelEN(VolumeDiscoveryStatus status);
std::string_view labelTR(VolumeDiscoveryStatus status);

}  // namespace pelorin
