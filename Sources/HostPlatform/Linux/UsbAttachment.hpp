#pragma once
// The USB device a disk hangs on, read from the sysfs device tree above the disk: identifiers,
// names and speed of the device, the driver of its storage interface and the hub port it is
// plugged into.

#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

struct UsbAttachment {
    std::string devicePath;  // the USB device's folder below the root ("/sys/devices/…/usb2/2-1")
    std::string busName;     // the root hub: "usb2"
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::string speedMbps;        // as the kernel writes it: "1.5", "12", "480", "5000", "10000", "20000"
    std::string interfaceDriver;  // "uas" or "usb-storage"
    std::string portName;         // "usb2-port1"; empty when the kernel does not link the port
    std::optional<std::uint64_t> portOverCurrentCount;
};

// Nothing for a disk that is not on USB.
std::optional<UsbAttachment> findUsbAttachment(const LinuxRoot& root, const BlockDevice& disk);

}  // namespace host
