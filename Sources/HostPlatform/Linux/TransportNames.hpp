#pragma once
// The names the system shows for how a disk is attached.

#include <string>

#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

// The disk utility's bus protocol: "SATA", "PCI-Express", "USB", "Disk Image", …; empty when unknown.
std::string busProtocolName(BlockTransport transport);

// The registry's "Physical Interconnect" and the disk description's device protocol: the bus
// protocol, except that a disk image is attached through "Virtual Interface".
std::string physicalInterconnectName(BlockTransport transport);

}  // namespace host
