/*
 * Turns udev's text records into a flat list of block devices. For each whole device and partition
 * of a scan, the record is looked up by device number and parsed into a map, from which the known
 * keys are copied. Kernel names, types and sizes come from the scan, so a device without a record
 * is still listed, with its udev fields empty.
 */
#include "HostPlatform/Linux/UdevProperties.hpp"

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {

std::map<std::string, std::string> readUdevProperties(const LinuxRoot& root, std::string_view deviceNumber) {
    std::map<std::string, std::string> properties;
    // A slash would let the number name a file in another folder, so it yields no properties, like
    // an empty number.
    if (deviceNumber.empty() || deviceNumber.find('/') != std::string_view::npos) return properties;
    const auto text = readSmallFile(root / "run/udev/data" / ("b" + std::string(deviceNumber)), 64 * 1024);
    if (!text) return properties;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        // A last line without a newline is still parsed: `end` is npos, the line takes all that
        // remains and the rest becomes empty.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.starts_with("E:")) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // In "E:ID_FS_TYPE=ext4" the sign is at 12, so the key is the 10 characters from 2.
        // Splitting at the first sign lets values contain more of them; for a repeated key,
        // emplace keeps the first value.
        properties.emplace(std::string(line.substr(2, equals - 2)), std::string(line.substr(equals + 1)));
    }
    return properties;
}

namespace {

std::string property(const std::map<std::string, std::string>& properties, const char* key) {
    const auto it = properties.find(key);
    return it == properties.end() ? std::string() : it->second;
}

LsblkDevice udevFacts(const LinuxRoot& root, const std::string& kernelName, const std::string& deviceNumber,
                      const char* type, std::uint64_t sizeBytes) {
    const auto udev = readUdevProperties(root, deviceNumber);
    LsblkDevice device;
    device.kernelName = kernelName;
    device.type = type;
    device.sizeBytes = sizeBytes;
    device.fileSystemType = property(udev, "ID_FS_TYPE");
    device.fileSystemVersion = property(udev, "ID_FS_VERSION");
    device.label = property(udev, "ID_FS_LABEL");
    device.uuid = property(udev, "ID_FS_UUID");
    device.partitionType = property(udev, "ID_PART_ENTRY_TYPE");
    device.partitionLabel = property(udev, "ID_PART_ENTRY_NAME");
    device.partitionUuid = property(udev, "ID_PART_ENTRY_UUID");
    device.partitionTableType = property(udev, "ID_PART_TABLE_TYPE");
    device.serial = property(udev, "ID_SERIAL_SHORT");
    return device;
}

}  // namespace

// Each whole device comes directly before its partitions, in scan order.
LsblkReport readUdevBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan) {
    LsblkReport report;
    for (const auto& device : scan.devices) {
        report.devices.push_back(udevFacts(root, device.kernelName, device.deviceNumber, "disk", device.sizeBytes));
        for (const auto& part : device.partitions) {
            report.devices.push_back(udevFacts(root, part.kernelName, part.deviceNumber, "part", part.sizeBytes));
        }
    }
    return report;
}

}  // namespace host
