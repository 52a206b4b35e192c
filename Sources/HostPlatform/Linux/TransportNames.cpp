/*
 * Maps each transport to its display text; the interconnect name reuses the bus protocol table and
 * differs for loop devices alone.
 */
#include "HostPlatform/Linux/TransportNames.hpp"

namespace host {

std::string busProtocolName(BlockTransport transport) {
    switch (transport) {
        case BlockTransport::sata: return "SATA";
        case BlockTransport::nvme: return "PCI-Express";
        case BlockTransport::usb: return "USB";
        case BlockTransport::virtio: return "VirtIO";
        case BlockTransport::mmc: return "Secure Digital";
        case BlockTransport::scsi: return "SCSI";
        case BlockTransport::xen: return "Xen";
        case BlockTransport::loop: return "Disk Image";
        // Leaves the switch for the empty text below; without a default label, compilers can warn
        // about an enumerator that has no case.
        case BlockTransport::unknown: break;
    }
    return "";
}

std::string physicalInterconnectName(BlockTransport transport) {
    return transport == BlockTransport::loop ? "Virtual Interface" : busProtocolName(transport);
}

}  // namespace host
