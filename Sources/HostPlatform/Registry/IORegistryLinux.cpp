/*
 * Builds an I/O registry tree for a Linux machine from a block-device scan, the disk aliases and
 * an lsblk report. For each disk in the catalog it first finds or adds the entries of the hardware
 * the disk hangs on, then adds the storage device, its driver, the whole-disk media and, if there
 * are partitions, a scheme with one media each. Hardware entries that several disks have in common
 * are found again through a map of string keys. S.M.A.R.T. answers come through the verdict cache,
 * while statistics and queue limits are read from the machine as each disk is added.
 */
#include "HostPlatform/Registry/IORegistryLinux.hpp"

#include <fmt/format.h>

#include <map>

#include "HostPlatform/DiskUtility/DiskContentNames.hpp"
#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Linux/TransportNames.hpp"
#include "HostPlatform/Linux/BlockReport.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Linux/UsbAttachment.hpp"
#include "HostPlatform/Registry/DriverStatistics.hpp"

namespace host {

namespace {

using EntryID = IORegistry::EntryID;

// The component of a sysfs device path that names a thing of the given kind ("ata3", "nvme0").
std::string componentNamed(std::string_view devicePath, std::string_view prefix) {
    std::string found;
    for (const auto& part : std::filesystem::path(devicePath)) {
        const auto name = part.string();
        // Only the prefix followed by nothing but digits counts: for "nvme", the part "nvme0"
        // fits, while "nvme" and "nvme0n1" do not.
        if (name.size() > prefix.size() && name.starts_with(prefix) &&
            name.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            // No break here: if several parts fit, the deepest one in the path wins.
            found = name;
        }
    }
    return found;
}

// The folder that holds the component, which stands for the controller it hangs on.
std::string folderAbove(std::string_view devicePath, std::string_view component) {
    // The slashes on both sides make the whole component match, so "ata3" is not found inside
    // "ata31". For "/x/0000:00:17.0/ata3/host2" and "ata3" the result is "/x/0000:00:17.0".
    const auto at = devicePath.find("/" + std::string(component) + "/");
    return at == std::string_view::npos ? std::string() : std::string(devicePath.substr(0, at));
}

std::string nvmeControllerName(const BlockDevice& device) {
    auto name = componentNamed(device.devicePath, "nvme");
    if (!name.empty()) return name;
    // Multipath namespaces hang on a subsystem; the instance number names the first controller.
    const auto n = device.kernelName.find('n', 4);
    // The search began at 4 to get past the n of "nvme" itself. In "nvme1n2" it finds the n at 5,
    // which leaves "nvme1".
    return n == std::string::npos ? device.kernelName : device.kernelName.substr(0, n);
}

// "Device Speed" counts from 0 for low speed.
std::optional<std::int64_t> deviceSpeed(std::string_view mbps) {
    // The speed is compared as text and must equal a key exactly. One that is not listed gives no
    // value, and the caller then leaves the property out.
    static const std::map<std::string_view, std::int64_t> speeds = {
        {"1.5", 0}, {"12", 1}, {"480", 2}, {"5000", 3}, {"10000", 4}, {"20000", 5}, {"40000", 6}, {"80000", 6}};
    const auto it = speeds.find(mbps);
    if (it == speeds.end()) return std::nullopt;
    return it->second;
}

std::string nvmeRevisionText(const NvmeIdentifyPage& identity) {
    // The version is four bytes at offset 80, lowest first. Bytes 00 04 01 00 make 0x00010400, so
    // major 1, minor 4 and tertiary 0, written "1.4"; bytes 01 02 01 00 make 0x00010201, written
    // "1.2.1". The top byte is made unsigned first, so that its shift by 24 cannot run into a sign
    // bit.
    const std::uint32_t version = identity[80] | identity[81] << 8 | identity[82] << 16 |
                                  static_cast<std::uint32_t>(identity[83]) << 24;
    if (version == 0) return {};  // NVMe 1.0 controllers leave the field empty
    const auto major = version >> 16, minor = (version >> 8) & 0xFF, tertiary = version & 0xFF;
    return tertiary == 0 ? fmt::format("{}.{}", major, minor) : fmt::format("{}.{}.{}", major, minor, tertiary);
}

// Good for one tree: the constructor puts in the root, and build may only be called on an rvalue
// because it moves the registry out.
class Builder {
public:
    Builder(const LinuxRegistrySources& sources, const BlockDeviceScan& scan, const DiskAliasTable& aliases,
            const LsblkReport& report)
        : sources_(sources), scan_(scan), aliases_(aliases), report_(report) {
        root_ = registry_.addEntry({"IORegistryEntry", "Root", {}, {}});
    }

    IORegistry build() && {
        const auto catalog = buildLinuxDiskCatalog(scan_, aliases_, report_, {}, {});
        for (const auto& disk : catalog.disks) {
            // A disk that the catalog lists but the scan does not hold is left out of the tree.
            if (const auto* device = scan_.device(disk.kernelName)) addDisk(*device, disk);
        }
        return std::move(registry_);
    }

private:
    // Returns the entry already stored under the key, or adds this one. Two disks on one
    // controller thus hang below a single controller entry. The first caller's name, properties
    // and parent stand; what a later caller passes for the same key is dropped. Keys start with
    // the kind of thing they name, which keeps the kinds apart.
    EntryID shared(const std::string& key, IORegistryEntry entry, EntryID parent) {
        const auto it = shared_.find(key);
        if (it != shared_.end()) return it->second;
        const auto id = registry_.addEntry(std::move(entry), parent);
        shared_.emplace(key, id);
        return id;
    }

    EntryID add(IORegistryEntry entry, EntryID parent) { return registry_.addEntry(std::move(entry), parent); }

    void addDisk(const BlockDevice& device, const CatalogDisk& disk) {
        // The class name stays empty until the switch below fills it in. The backing device is the
        // disk's own node unless a case replaces it.
        IORegistryEntry storage{"", disk.model, characteristics(device, disk), "/dev/" + device.kernelName};
        EntryID parent = root_;
        switch (device.transport) {
            case BlockTransport::sata:
                storage.className = "IOAHCIBlockStorageDevice";
                parent = ahciPort(device);
                // Marks the disks the native ATA reader serves, as on a Mac's AHCI disks.
                storage.properties["SMART Capable"] = true;
                // Asked only after the class name is set, because the whole storage entry is
                // handed to the client that opens the device.
                addAnswers(storage, device, [&](const IORegistryEntry& entry) { return askAta(entry); });
                break;
            case BlockTransport::nvme: {
                storage.className = "IONVMeBlockStorageDevice";
                // The controller's node takes the place of the namespace's, so "/dev/nvme0n1"
                // becomes "/dev/nvme0". This has to come before addAnswers, which puts the node
                // into its cache key and opens the drive through the entry.
                storage.backingDevice = "/dev/" + nvmeControllerName(device);
                storage.properties["NVMe SMART Capable"] = true;
                const auto answers =
                    addAnswers(storage, device, [&](const IORegistryEntry& entry) { return askNvme(entry); });
                // The controller entry is made after the drive was asked, since it carries the
                // revision found in the answers.
                parent = nvmeController(device, storage.backingDevice, answers.nvmeRevision);
                break;
            }
            case BlockTransport::usb:
                // No S.M.A.R.T. question is put to a USB disk here, so its entry gets neither the
                // status nor a capability mark.
                storage.className = "IOSCSIPeripheralDeviceType00";
                parent = usbChain(device);
                break;
            case BlockTransport::loop:
                storage.className = "IOHDIXHDDriveOutKernel";
                parent = shared("hdix", {"IOHDIXController", "IOHDIXController", {}, {}}, root_);
                break;
            case BlockTransport::mmc:
                // The parent remains the root, as it does in the default case: no controller entry
                // is made for these disks.
                storage.className = "AppleSDXCBlockStorageDevice";
                break;
            default:
                storage.className = "IOBlockStorageDevice";
                break;
        }
        // Added last of the upper part, because an entry needs its parent's ID and its properties
        // are complete only now.
        const auto storageID = add(std::move(storage), parent);

        IORegistryEntry driver{"IOBlockStorageDriver", "IOBlockStorageDriver", {}, {}};
        if (auto statistics = readDriverStatistics(sources_.root, device.kernelName, sources_.ownErrors)) {
            driver.properties["Statistics"] = std::move(*statistics);
        }
        // A limit of 0 means the device takes no discards and gives "Unmap" false. If the
        // attribute cannot be read, the whole feature dictionary is left out, so unknown is not
        // shown as false.
        if (const auto discard = readNumberAttribute(sources_.root / "sys/block" / device.kernelName /
                                                     "queue/discard_max_bytes")) {
            driver.properties["IOStorageFeatures"] = PropValue::Dictionary{{"Unmap", *discard > 0}};
        }
        const auto driverID = add(std::move(driver), storageID);
        addMedia(device, disk, driverID);
    }

    PropValue::Dictionary characteristics(const BlockDevice& device, const CatalogDisk& disk) const {
        PropValue::Dictionary deviceCharacteristics{{"Product Name", disk.model}};
        if (device.transport == BlockTransport::loop) deviceCharacteristics["Product Name"] = "Disk Image";
        if (!device.firmware.empty()) deviceCharacteristics["Product Revision Level"] = device.firmware;
        if (!disk.serial.empty()) deviceCharacteristics["Serial Number"] = disk.serial;
        // "ATA" is what the kernel's SCSI layer gives as the vendor of SATA disks, not the name of
        // a maker, so it is not passed on.
        if (!device.vendor.empty() && device.vendor != "ATA") deviceCharacteristics["Vendor Name"] = device.vendor;
        // A loop device has no medium of its own, and the kernel marks every virtio and Xen disk rotational
        // whatever the host keeps it on: of those it knows only that they are virtual disks.
        const bool virtualDisk = device.transport == BlockTransport::virtio || device.transport == BlockTransport::xen;
        if (device.transport != BlockTransport::loop && !virtualDisk) {
            deviceCharacteristics["Medium Type"] = device.rotational ? "Rotational" : "Solid State";
        }
        return {
            {"Device Characteristics", std::move(deviceCharacteristics)},
            {"Protocol Characteristics",
             PropValue::Dictionary{{"Physical Interconnect", physicalInterconnectName(device.transport)}}},
        };
    }

    // Keyed by node, device number and serial, so a drive swapped into the same slot is asked anew.
    template <class Ask>
    DriveAnswers addAnswers(IORegistryEntry& storage, const BlockDevice& device, Ask ask) {
        const auto key = storage.backingDevice + " " + device.deviceNumber + " " + device.serial;
        const auto answers = sources_.verdicts.answers(key, [&] { return ask(storage); });
        // Without an answer the property is missing altogether, which keeps a drive that could not
        // be asked apart from a failing one.
        if (answers.smartStatus) storage.properties["SMART Status"] = *answers.smartStatus;
        return answers;
    }

    DriveAnswers askAta(const IORegistryEntry& storage) {
        DriveAnswers answers;
        if (auto device = sources_.ata.open(storage)) {
            // There are three outcomes: true, a threshold was exceeded, gives "Failing"; false
            // gives "Verified"; no value leaves the status absent, as does a device that cannot be
            // opened.
            if (const auto exceeded = device->returnStatus()) answers.smartStatus = *exceeded ? "Failing" : "Verified";
        }
        return answers;
    }

    DriveAnswers askNvme(const IORegistryEntry& storage) {
        DriveAnswers answers;
        if (auto device = sources_.nvme.open(storage)) {
            SmartPage log{};
            // Byte 0 of the NVMe health log is the critical warning field, one bit per condition,
            // so a value other than 0 means "Failing". The log and the identify page are read
            // independently: if one fails, the answer from the other is still kept.
            if (device->readSmartLog(log)) answers.smartStatus = log[0] == 0 ? "Verified" : "Failing";
            NvmeIdentifyPage identity{};
            if (device->identifyController(identity)) {
                if (auto revision = nvmeRevisionText(identity); !revision.empty()) answers.nvmeRevision = revision;
            }
        }
        return answers;
    }

    // Finds or adds the controller and then the port below it. A device path with
    // ".../0000:00:17.0/ata3/..." gives a controller named "0000:00:17.0" and a port named "ata3".
    // The port's key includes the controller's path, so it belongs to that controller only.
    EntryID ahciPort(const BlockDevice& device) {
        const auto port = componentNamed(device.devicePath, "ata");
        const auto pci = folderAbove(device.devicePath, port);
        const auto controller =
            shared("ahci " + pci, {"AppleAHCI", std::filesystem::path(pci).filename().string(), {}, {}}, root_);
        return shared("ahci port " + pci + "/" + port, {"AppleAHCIPort", port, {}, {}}, controller);
    }

    EntryID nvmeController(const BlockDevice& device, const std::string& node,
                           const std::optional<std::string>& revision) {
        const auto name = nvmeControllerName(device);
        PropValue::Dictionary props;
        if (!device.model.empty()) props["Model Number"] = device.model;
        if (!device.serial.empty()) props["Serial Number"] = device.serial;
        if (!device.firmware.empty()) props["Firmware Revision"] = device.firmware;
        if (revision) props["NVMe Revision Supported"] = *revision;
        // Keyed by controller name alone, so several namespaces of one controller share the entry,
        // with the properties taken from the namespace that came first.
        return shared("nvme " + name, {"IONVMeController", name, std::move(props), node}, root_);
    }

    // Builds the chain from host controller through port, device and interface to the mass-storage
    // driver, and returns the driver's ID as the parent for the disk. A disk for which no USB
    // attachment is found goes directly below the root.
    EntryID usbChain(const BlockDevice& device) {
        const auto usb = findUsbAttachment(sources_.root, device);
        if (!usb) return root_;
        EntryID parent = shared("usb " + usb->busName, {"AppleUSBHostController", usb->busName, {}, {}}, root_);
        // Without a port name the device hangs directly on the host controller.
        if (!usb->portName.empty()) {
            PropValue::Dictionary port;
            // A kernel that gives no over-current count leaves the statistics out, so that a
            // missing count is not read as zero.
            if (usb->portOverCurrentCount) {
                port["port-statistics"] = PropValue::Dictionary{
                    {"kPortStatOverCurrentCount", PropValue::fromUnsigned(*usb->portOverCurrentCount)}};
            }
            parent = shared("usb port " + usb->portName, {"AppleUSBHostPort", usb->portName, std::move(port), {}},
                            parent);
        }
        PropValue::Dictionary props{{"idVendor", std::int64_t{usb->vendorId}}, {"idProduct", std::int64_t{usb->productId}}};
        // Each of these texts is stored under two keys with the same value, so a reader may look
        // up either one.
        if (!usb->manufacturer.empty()) props["USB Vendor Name"] = props["kUSBVendorString"] = usb->manufacturer;
        if (!usb->product.empty()) props["USB Product Name"] = props["kUSBProductString"] = usb->product;
        if (!usb->serial.empty()) props["USB Serial Number"] = props["kUSBSerialNumberString"] = usb->serial;
        if (const auto speed = deviceSpeed(usb->speedMbps)) props["Device Speed"] = *speed;
        // The device, interface and driver are all keyed by the USB device path, so several disks
        // behind one device, such as the slots of a card reader, share a single chain.
        const auto usbDevice = shared("usb device " + usb->devicePath,
                                      {"IOUSBHostDevice", usb->product.empty() ? "USB Device" : usb->product,
                                       std::move(props), {}},
                                      parent);
        const auto interface =
            shared("usb interface " + usb->devicePath, {"IOUSBHostInterface", "IOUSBHostInterface", {}, {}}, usbDevice);
        const bool uas = usb->interfaceDriver == "uas";
        const std::string driverClass = uas ? "IOUSBMassStorageUASDriver" : "IOUSBMassStorageDriver";
        return shared("usb storage " + usb->devicePath, {driverClass, driverClass, {}, {}}, interface);
    }

    // Adds the media for the whole disk and, below it, a scheme entry that holds the partitions.
    // "Leaf" on the whole disk is true exactly when no scheme follows.
    void addMedia(const BlockDevice& device, const CatalogDisk& disk, EntryID driver) {
        const auto content = partitionSchemeContent(disk.partitionTableType);
        const auto blockSize = std::int64_t{device.logicalBlockSize};
        const PropValue::Dictionary whole{
            {"BSD Name", disk.identifier},
            {"Whole", true},
            {"Leaf", disk.partitions.empty()},
            {"Size", PropValue::fromUnsigned(device.sizeBytes)},
            {"Preferred Block Size", blockSize},
            {"Physical Block Size", std::int64_t{device.physicalBlockSize}},
            {"Writable", !device.readOnly},
            {"Removable", device.removable},
            {"Ejectable", disk.isEjectable()},
            {"Content", content},
        };
        const auto media = add({"IOMedia", disk.model + " Media", whole, {}}, driver);
        if (disk.partitions.empty()) return;

        // An unknown or empty content falls back to the general class; an empty one also takes the
        // class name as the entry's name.
        const auto schemeClass = content == "GUID_partition_scheme"    ? "IOGUIDPartitionScheme"
                                 : content == "FDisk_partition_scheme" ? "IOFDiskPartitionScheme"
                                                                       : "IOPartitionScheme";
        const auto scheme = add({schemeClass, content.empty() ? "IOPartitionScheme" : content, {}, {}}, media);
        for (const auto& part : disk.partitions) {
            // May be null when the catalog knows a partition that the scan does not. "Writable"
            // then depends on the disk alone; otherwise neither the disk nor the partition may be
            // read-only.
            const auto* scanned = device.partition(part.partitionNumber);
            PropValue::Dictionary props{
                {"BSD Name", part.identifier},
                {"Whole", false},
                {"Leaf", true},
                {"Partition ID", std::int64_t{part.partitionNumber}},
                {"Size", PropValue::fromUnsigned(part.sizeBytes)},
                {"Base", PropValue::fromUnsigned(part.startBytes)},
                {"Preferred Block Size", blockSize},
                {"Writable", !device.readOnly && (scanned == nullptr || !scanned->readOnly)},
            };
            // A partition without a label is named by its number, so number 2 becomes "Untitled
            // 2".
            const auto name =
                part.partitionLabel.empty() ? fmt::format("Untitled {}", part.partitionNumber) : part.partitionLabel;
            add({"IOMedia", name, std::move(props), {}}, scheme);
        }
    }

    // The four inputs belong to the caller and must live until build has returned.
    const LinuxRegistrySources& sources_;
    const BlockDeviceScan& scan_;
    const DiskAliasTable& aliases_;
    const LsblkReport& report_;
    IORegistry registry_;
    EntryID root_ = 0;
    std::map<std::string, EntryID> shared_;
};

}  // namespace

IORegistry synthesizeLinuxIORegistry(const LinuxRegistrySources& sources, const BlockDeviceScan& scan,
                                     const DiskAliasTable& aliases, const LsblkReport& report) {
    // The builder is a temporary, as build requires, and is gone after this statement; the tree
    // has been moved out of it by then.
    return Builder(sources, scan, aliases, report).build();
}

IORegistry readLinuxIORegistry(const LinuxRegistrySources& sources,
                               const std::optional<std::filesystem::path>& aliasStore) {
    // The scan, the aliases and the report are all taken from the same look, so the partitions and
    // names joined in the tree come from one source.
    return diskLookOf(sources.root, aliasStore)->registry([&](DiskLook& look) {
        return synthesizeLinuxIORegistry(sources, look.scan(), look.aliases(), look.blockReport());
    });
}

}  // namespace host
