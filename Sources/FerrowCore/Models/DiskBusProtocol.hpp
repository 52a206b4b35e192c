#pragma once
// The bus a disk hangs on, as shown beside every drive. The display name is also the stored form.

#include <array>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

enum class DiskBusProtocol { appleFabric, thunderbolt, usb, sata, sdCard, diskImage, network, unknown };

std::string_view rawValue(DiskBusProtocol bus);
std::optional<DiskBusProtocol> fromRawValue(host::Tag<DiskBusProtocol>, std::string_view raw);
const std::array<DiskBusProtocol, 8>& allCases(host::Tag<DiskBusProtocol>);

inline std::string_view displayName(DiskBusProtocol bus) { return rawValue(bus); }

// Classifies the bus text a disk reports. A disk image is always diskImage; a virtual disk keeps
// a bus it names and counts as a disk image only when its bus text is not recognised.
DiskBusProtocol detectDiskBusProtocol(std::string_view bus, bool isDiskImage, bool isVirtual);

}  // namespace ferrow
