/*
 * Finds the USB device a disk hangs on by climbing its sysfs path, then reads that device's
 * attributes. The climb also yields the folder just below the device, whose driver link names the
 * interface driver. No USB ancestor means no result, while attributes that cannot be read leave
 * their fields empty or zero.
 */
#include "HostPlatform/Linux/UsbAttachment.hpp"

#include <charconv>
#include <system_error>

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {

namespace {

namespace fs = std::filesystem;

// The whole text must be hexadecimal and fit 16 bits: "1d6b" gives 7531, while "0x1d6b" or "12345"
// gives 0, the same as a missing attribute.
std::uint16_t hexId(const std::optional<std::string>& text) {
    std::uint16_t value = 0;
    if (!text || text->empty()) return 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
    return error == std::errc{} && end == text->data() + text->size() ? value : 0;
}

std::string linkTargetName(const fs::path& link) {
    std::error_code error;
    const auto target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

}  // namespace

std::optional<UsbAttachment> findUsbAttachment(const LinuxRoot& root, const BlockDevice& disk) {
    if (disk.devicePath.size() < 2) return std::nullopt;
    // Walk up from the disk to the first folder that describes a USB device; the folder below it
    // on the way is the storage interface.
    fs::path folder = fs::path(disk.devicePath).relative_path();
    fs::path interface;
    while (folder.has_relative_path() && folder != folder.parent_path()) {
        const auto full = root.path / folder;
        if (readAttribute(full / "idVendor")) break;
        interface = folder;
        folder = folder.parent_path();
    }
    const auto device = root.path / folder;
    // The climb also ends when the path runs out, so the attribute is checked again to tell a find
    // from a failure.
    if (folder.empty() || !readAttribute(device / "idVendor")) return std::nullopt;

    UsbAttachment usb;
    usb.devicePath = "/" + folder.string();
    for (const auto& part : folder) {
        const auto name = part.string();
        // Accepts "usb2" but neither "usb" alone nor "usb2-port1".
        if (name.starts_with("usb") && name.size() > 3 && name.find_first_not_of("0123456789", 3) == std::string::npos) {
            usb.busName = name;
        }
    }
    usb.vendorId = hexId(readAttribute(device / "idVendor"));
    usb.productId = hexId(readAttribute(device / "idProduct"));
    usb.manufacturer = readAttribute(device / "manufacturer").value_or("");
    usb.product = readAttribute(device / "product").value_or("");
    usb.serial = readAttribute(device / "serial").value_or("");
    usb.speedMbps = readAttribute(device / "speed").value_or("");
    if (!interface.empty()) usb.interfaceDriver = linkTargetName(root.path / interface / "driver");
    std::error_code error;
    // Resolves the link to the real port folder, whose last component is the port's name; on
    // failure both port fields keep their defaults.
    const auto port = fs::canonical(device / "port", error);
    if (!error) {
        usb.portName = port.filename().string();
        usb.portOverCurrentCount = readNumberAttribute(port / "over_current_count");
    }
    return usb;
}

}  // namespace host
