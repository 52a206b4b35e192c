#include "HostPlatform/Linux/SysBlock.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "HostPlatform/FolderEntries.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

// Consumes a non-empty run of digits or of lower-case letters from the front of `rest`.
bool takeRun(std::string_view& rest, bool digits) {
    std::size_t n = 0;
    while (n < rest.size() && (digits ? std::isdigit(static_cast<unsigned char>(rest[n])) != 0
                                      : (rest[n] >= 'a' && rest[n] <= 'z'))) {
        ++n;
    }
    rest.remove_prefix(n);
    return n > 0;
}

bool takeLiteral(std::string_view& rest, std::string_view literal) {
    if (!rest.starts_with(literal)) return false;
    rest.remove_prefix(literal.size());
    return true;
}

BlockTransport transportOf(std::string_view kernelName, std::string_view devicePath) {
    const auto has = [&](std::string_view part) { return devicePath.find(part) != std::string_view::npos; };
    if (kernelName.starts_with("loop")) return BlockTransport::loop;
    if (has("/usb")) return BlockTransport::usb;
    if (has("/nvme") || kernelName.starts_with("nvme")) return BlockTransport::nvme;
    if (has("/ata")) return BlockTransport::sata;
    if (has("/virtio")) return BlockTransport::virtio;
    if (has("/mmc_host/") || kernelName.starts_with("mmcblk")) return BlockTransport::mmc;
    if (has("/xen/") || has("/vbd-") || kernelName.starts_with("xvd")) return BlockTransport::xen;
    if (has("/host") && has("/target")) return BlockTransport::scsi;
    return BlockTransport::unknown;
}

// SCSI inquiry page 0x80 (unit serial number): a four-byte header, then the serial in ASCII.
std::string serialFromVpdPage(const fs::path& file) {
    const auto page = readSmallFile(file, 512);
    if (!page || page->size() <= 4 || static_cast<unsigned char>((*page)[1]) != 0x80) return {};
    const std::size_t length = (static_cast<unsigned char>((*page)[2]) << 8) | static_cast<unsigned char>((*page)[3]);
    return trimmedText(std::string_view(*page).substr(4, length));
}

std::string attributeOr(const fs::path& file) { return readAttribute(file).value_or(""); }

// SCSI and ATA devices name their maker in "vendor"; PCI devices (virtio, NVMe) give a number there ("0x1af4").
std::string makerName(const fs::path& file) {
    auto text = attributeOr(file);
    const bool number = text.starts_with("0x") && text.size() > 2 &&
                        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    return number ? std::string() : text;
}

std::vector<BlockPartition> readPartitions(const fs::path& folder, const std::string& diskName) {
    std::vector<BlockPartition> partitions;
    for (const auto& name : sortedEntryNames(folder)) {
        // The kernel names a partition after its disk (sdb3, nvme0n1p2); the device's two dozen attribute
        // entries are passed over without a look, at every one of a listing's scans.
        if (name.size() <= diskName.size() || !name.starts_with(diskName)) continue;
        const auto entry = folder / name;
        const auto number = readNumberAttribute(entry / "partition");
        if (!number || *number == 0 || *number > 4096) continue;
        BlockPartition part;
        part.kernelName = name;
        part.deviceNumber = attributeOr(entry / "dev");
        part.number = static_cast<int>(*number);
        part.startBytes = readNumberAttribute(entry / "start").value_or(0) * 512;
        part.sizeBytes = readNumberAttribute(entry / "size").value_or(0) * 512;
        part.readOnly = readNumberAttribute(entry / "ro").value_or(0) != 0;
        partitions.push_back(std::move(part));
    }
    std::sort(partitions.begin(), partitions.end(),
              [](const BlockPartition& a, const BlockPartition& b) { return a.number < b.number; });
    return partitions;
}

// The device's place in the device tree, with the root folder taken off so that fake trees read
// like the real one.
std::string devicePathBelowRoot(const LinuxRoot& root, const fs::path& entry) {
    std::error_code error;
    const auto resolved = fs::canonical(entry, error);
    if (error) return {};
    const auto base = fs::canonical(root.path, error);
    if (error) return {};
    const auto relative = resolved.lexically_relative(base);
    if (relative.empty() || relative.native().starts_with("..")) return {};
    return "/" + relative.string();
}

BlockDevice readDevice(const LinuxRoot& root, const fs::path& entry, const std::string& name,
                       ImageReading images) {
    BlockDevice device;
    device.kernelName = name;
    device.deviceNumber = attributeOr(entry / "dev");
    // A loop device with nothing attached is a name and a number, and nothing of it is listed: a machine where
    // programs attach and detach images keeps a hundred of them.
    if (name.starts_with("loop")) {
        device.transport = BlockTransport::loop;
        device.backingFile = attributeOr(entry / "loop/backing_file");
        if (device.backingFile.empty()) return device;
        // Its alias needs its attach as well; a program that shows nothing of images reads no more of one.
        if (images == ImageReading::namesOnly) {
            device.diskSequence = readNumberAttribute(entry / "diskseq");
            device.namedOnly = true;
            return device;
        }
    }
    device.devicePath = devicePathBelowRoot(root, entry);
    device.transport = transportOf(name, device.devicePath);
    device.sizeBytes = readNumberAttribute(entry / "size").value_or(0) * 512;
    device.logicalBlockSize =
        static_cast<std::uint32_t>(readNumberAttribute(entry / "queue/logical_block_size").value_or(512));
    device.physicalBlockSize =
        static_cast<std::uint32_t>(readNumberAttribute(entry / "queue/physical_block_size").value_or(512));
    device.removable = readNumberAttribute(entry / "removable").value_or(0) != 0;
    device.readOnly = readNumberAttribute(entry / "ro").value_or(0) != 0;
    device.rotational = readNumberAttribute(entry / "queue/rotational").value_or(0) != 0;
    device.hidden = readNumberAttribute(entry / "hidden").value_or(0) != 0;
    device.diskSequence = readNumberAttribute(entry / "diskseq");
    device.wwn = attributeOr(entry / "wwid");
    // A device made by the kernel itself (a loop, device-mapper or zram device) has no hardware below it to ask:
    // on a machine with a hundred of them, each attribute looked for in vain is a hundred failed opens.
    std::error_code ignored;
    if (fs::exists(entry / "device", ignored)) {
        device.model = attributeOr(entry / "device/model");
        if (device.model.empty()) device.model = attributeOr(entry / "device/name");  // SD and MMC cards
        device.vendor = makerName(entry / "device/vendor");
        device.serial = attributeOr(entry / "device/serial");
        if (device.serial.empty()) device.serial = serialFromVpdPage(entry / "device/vpd_pg80");
        device.firmware = attributeOr(entry / "device/firmware_rev");
        if (device.firmware.empty()) device.firmware = attributeOr(entry / "device/rev");
        if (device.wwn.empty()) device.wwn = attributeOr(entry / "device/wwid");
    }
    if (name.starts_with("dm-")) device.mapperName = attributeOr(entry / "dm/name");
    device.slaves = sortedEntryNames(entry / "slaves");
    device.partitions = readPartitions(entry, name);
    return device;
}

}  // namespace

const BlockPartition* BlockDevice::partition(int number) const {
    for (const auto& part : partitions) {
        if (part.number == number) return &part;
    }
    return nullptr;
}

const BlockDevice* BlockDeviceScan::device(std::string_view kernelName) const {
    for (const auto& d : devices) {
        if (d.kernelName == kernelName) return &d;
    }
    return nullptr;
}

const BlockDevice* BlockDeviceScan::wholeDeviceOf(std::string_view kernelName) const {
    for (const auto& d : devices) {
        if (d.kernelName == kernelName) return &d;
        for (const auto& part : d.partitions) {
            if (part.kernelName == kernelName) return &d;
        }
    }
    return nullptr;
}

std::optional<std::string> BlockDeviceScan::kernelNameForNumber(std::string_view deviceNumber) const {
    for (const auto& d : devices) {
        if (d.deviceNumber == deviceNumber) return d.kernelName;
        for (const auto& part : d.partitions) {
            if (part.deviceNumber == deviceNumber) return part.kernelName;
        }
    }
    return std::nullopt;
}

namespace {

// `onlyImage`: the one loop device read, every other left unread; none to read them all as `images` says.
BlockDeviceScan scanEntries(const LinuxRoot& root, ImageReading images, std::optional<std::string_view> onlyImage) {
    BlockDeviceScan scan;
    const auto folder = root / "sys/block";
    for (const auto& name : sortedEntryNames(folder)) {
        if (onlyImage && name.starts_with("loop") && name != *onlyImage) {
            scan.unread.insert(name);
            continue;
        }
        scan.devices.push_back(readDevice(root, folder / name, name, images));
    }
    return scan;
}

}  // namespace

BlockDeviceScan scanSysBlock(const LinuxRoot& root, ImageReading images) {
    return scanEntries(root, images, std::nullopt);
}

BlockDeviceScan scanSysBlockWithOneImage(const LinuxRoot& root, std::string_view image) {
    return scanEntries(root, ImageReading::everything, image);
}

std::optional<BlockDevice> readBlockDevice(const LinuxRoot& root, std::string_view kernelName, ImageReading images) {
    if (kernelName.empty() || kernelName.find('/') != std::string_view::npos || kernelName.starts_with('.')) {
        return std::nullopt;
    }
    const auto entry = root / "sys/block" / kernelName;
    std::error_code error;
    if (!fs::exists(entry, error)) return std::nullopt;
    return readDevice(root, entry, std::string(kernelName), images);
}

namespace {

// Adds the whole device `name` (or the disk of a partition so named) and what it is built on, each once; `depth`
// stops a looping fake tree.
void addDeviceAndBelow(const LinuxRoot& root, std::string_view name, int depth, BlockDeviceScan& scan) {
    if (depth > 16 || scan.wholeDeviceOf(name) != nullptr) return;
    auto device = readBlockDevice(root, name);
    if (!device) {
        const auto partition = splitPartitionKernelName(name);
        if (partition) addDeviceAndBelow(root, partition->first, depth + 1, scan);
        return;
    }
    const auto slaves = device->slaves;
    scan.devices.push_back(std::move(*device));
    for (const auto& slave : slaves) addDeviceAndBelow(root, slave, depth + 1, scan);
}

}  // namespace

BlockDeviceScan scanDevicesUnder(const LinuxRoot& root, std::string_view deviceNumber) {
    BlockDeviceScan scan;
    if (deviceNumber.empty() || deviceNumber.find('/') != std::string_view::npos || deviceNumber.starts_with('.')) {
        return scan;
    }
    std::error_code error;
    const auto entry = fs::canonical(root / "sys/dev/block" / deviceNumber, error);
    if (error) return scan;
    // A partition's folder lies in its disk's.
    const auto whole = fs::exists(entry / "partition", error) ? entry.parent_path() : entry;
    addDeviceAndBelow(root, whole.filename().string(), 0, scan);
    return scan;
}

bool isDiskKernelName(std::string_view name) {
    for (std::string_view prefix : {"sd", "vd", "hd", "xvd"}) {
        std::string_view rest = name;
        if (takeLiteral(rest, prefix) && takeRun(rest, false) && rest.empty()) return true;
    }
    std::string_view rest = name;
    if (takeLiteral(rest, "nvme") && takeRun(rest, true) && takeLiteral(rest, "n") && takeRun(rest, true) &&
        rest.empty()) {
        return true;
    }
    for (std::string_view prefix : {"mmcblk", "loop"}) {
        rest = name;
        if (takeLiteral(rest, prefix) && takeRun(rest, true) && rest.empty()) return true;
    }
    return false;
}

bool isAliasedDisk(const BlockDevice& device) {
    if (device.hidden || !isDiskKernelName(device.kernelName)) return false;
    if (device.transport == BlockTransport::loop) return !device.backingFile.empty();
    return true;
}

bool isInternalDisk(const BlockDevice& device) {
    switch (device.transport) {
        case BlockTransport::usb:
        case BlockTransport::mmc:
        case BlockTransport::loop:
            return false;
        default:
            return !device.removable;
    }
}

std::string partitionKernelName(std::string_view diskKernelName, int number) {
    const bool endsInDigit = !diskKernelName.empty() && std::isdigit(static_cast<unsigned char>(diskKernelName.back()));
    return std::string(diskKernelName) + (endsInDigit ? "p" : "") + std::to_string(number);
}

std::optional<std::pair<std::string, int>> splitPartitionKernelName(std::string_view kernelName) {
    std::size_t digitsAt = kernelName.size();
    while (digitsAt > 0 && std::isdigit(static_cast<unsigned char>(kernelName[digitsAt - 1]))) --digitsAt;
    const auto digits = kernelName.substr(digitsAt);
    if (digits.empty() || digits.size() > 4 || digits.front() == '0') return std::nullopt;
    const int number = std::stoi(std::string(digits));
    auto disk = kernelName.substr(0, digitsAt);
    if (disk.ends_with('p') && disk.size() > 1 && std::isdigit(static_cast<unsigned char>(disk[disk.size() - 2]))) {
        disk.remove_suffix(1);
    } else if (disk.empty() || std::isdigit(static_cast<unsigned char>(disk.back()))) {
        return std::nullopt;
    }
    if (!isDiskKernelName(disk) || partitionKernelName(disk, number) != kernelName) return std::nullopt;
    return std::pair{std::string(disk), number};
}

}  // namespace host
