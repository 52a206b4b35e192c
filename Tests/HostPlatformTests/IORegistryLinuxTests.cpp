/*
 * Checks the device registry built from a fake Linux file tree, with drive commands answered by a
 * fake DeviceControl. RegistryLaptop writes the sysfs, udev and device files, then reads them into
 * a registry whose entries the tests find by disk alias and follow upwards through parents.
 * Reading a registry also refreshes the alias table, so aliases can be looked up only afterwards.
 * The SMART verdict cache belongs to the test and outlives single readings, which lets the tests
 * count how often drives are asked. The record of errors caused by status queries lies in a file
 * and likewise carries over from one reading to the next.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Registry/IORegistryLinux.hpp"
#include "SampleLinuxMachine.hpp"

namespace {

using host::IORegistry;
using host::PropValue;
using testsupport::writeFile;

constexpr const char* usbDevice = "pci0000:00/0000:00:14.0/usb2/2-1";

// The sample laptop plus what the registry reads beyond the disk utility: counters, discard
// limits, udev's partition-table record, and a USB SSD on a UAS bridge.
struct RegistryLaptop {
    testsupport::TempDir dir{"drevon-ioreg"};
    // Lies inside `dir`, so it must be declared after it: the folder exists before the tree is
    // built and goes away after it.
    testsupport::FakeLinuxTree tree{dir / "root"};

    RegistryLaptop() {
        sample::buildLaptop(tree);
        const auto sys = dir / "root/sys/devices";
        const auto sda = sys / "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda";
        // The first four numbers are reads, merged reads, sectors read and milliseconds spent
        // reading; the next four are the same for writes.
        writeFile(sda / "stat", "    1200       30    96000     4500      800       10    64000     9000        0"
                                "    12000    13500        0        0        0        0\n");
        // The kernel writes this counter in hexadecimal: 0x1f is the 31 read errors expected
        // below.
        writeFile(sda / "device/ioerr_cnt", "0x1f\n");
        writeFile(sda / "queue/discard_max_bytes", "0\n");
        writeFile(sda / "queue/physical_block_size", "4096\n");
        const auto nvme = sys / "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/block/nvme0n1";
        // The largest 64-bit sector count, so that turning it into bytes cannot fit a signed
        // 64-bit integer.
        writeFile(nvme / "stat", "18446744073709551615 0 18446744073709551615 7 0 0 0 0\n");
        writeFile(nvme / "queue/discard_max_bytes", "2199023255040\n");
        writeFile(dir / "root/run/udev/data/b259:0", "S:disk/by-id/nvme-eui\nE:ID_PART_TABLE_TYPE=gpt\n");
        writeFile(dir / "root/run/udev/data/b259:1", "E:ID_PART_ENTRY_NAME=EFI System Partition\n");
        // An empty regular file will do for the controller's node, because the commands sent to it
        // end in the fake DeviceControl and not in the kernel.
        writeFile(dir / "root/dev/nvme0", "");

        // The vendor and model carry trailing blanks, as SCSI pads these fields; the registry is
        // expected to trim them.
        tree.addDisk({"sdb", "8:16", std::string(usbDevice) + "/2-1:1.0/host4/target4:0:0/4:0:0:0", 1000204886016,
                      {{"device/vendor", "Samsung \n"}, {"device/model", "PSSD T7         \n"},
                       {"queue/rotational", "0\n"}}});
        const auto usb = sys / usbDevice;
        writeFile(usb / "idVendor", "04e8\n");
        writeFile(usb / "idProduct", "4001\n");
        writeFile(usb / "manufacturer", "Samsung\n");
        writeFile(usb / "product", "PSSD T7\n");
        writeFile(usb / "serial", "S5TANS0R901234A\n");
        writeFile(usb / "speed", "10000\n");
        const auto port = sys / "pci0000:00/0000:00:14.0/usb2/2-0:1.0/usb2-port1";
        writeFile(port / "over_current_count", "2\n");
        // The port is not a parent folder of the device in sysfs but is reached through this link,
        // yet the registry places it directly above the device.
        std::filesystem::create_directory_symlink("../2-0:1.0/usb2-port1", usb / "port");
        std::filesystem::create_directories(sys / "bus/usb/drivers/uas");
        std::filesystem::create_directory_symlink("../../../../bus/usb/drivers/uas", usb / "2-1:1.0/driver");
    }

    // Builds new clients and reads the tree afresh on each call, so changed files show up in the
    // next registry. Only what the caller passes in and what lies on disk, the aliases and the
    // booked errors, lasts between calls.
    IORegistry registry(host::DeviceControl& control, host::SmartVerdictCache& verdicts) {
        const host::LinuxRoot root{tree.root()};
        const auto ata = host::makeLinuxAtaSmartClient(root, control, ownErrorsFile());
        const auto nvme = host::makeLinuxNvmeSmartClient(root, control);
        // Must name the same file as the ATA client above: the client books the errors its queries
        // cause, and the ledger lets the registry subtract them.
        const host::OwnCommandErrorLedger ownErrors(root, ownErrorsFile());
        auto registry = host::readLinuxIORegistry({root, *ata, *nvme, verdicts, ownErrors}, dir / "aliases.json");
        // Loaded after the registry, from the same alias file, so that the names match those the
        // registry used.
        aliases = host::LinuxDiskAliases(root, dir / "aliases.json").table();
        return registry;
    }

    std::filesystem::path ownErrorsFile() const { return dir / "runtime/drevon/own-command-errors.json"; }

    // Throws when the disk has no alias, which is also the case before the first registry() call.
    std::string alias(const std::string& kernelName) const { return aliases.aliasOf(kernelName).value(); }

    host::DiskAliasTable aliases;
};

// A SATA drive that reports a threshold exceeded and an NVMe controller of revision 1.4 with no
// critical warning; `denied` answers like a caller without privileges.
class FakeDrives : public host::DeviceControl {
public:
    bool denied = false;
    // Refused commands are not counted, so it stays at 0 while `denied` is set.
    int commands = 0;
    std::function<void()> endsInCheckCondition;  // what the kernel does with such a command

    // Answers by the kind of request alone and ignores the file descriptor, so any SG_IO comes
    // from the failing SATA drive and any NVMe admin command from the healthy controller.
    int control(int, unsigned long request, void* argument) override {
        if (denied) {
            errno = EPERM;
            return -1;
        }
        ++commands;
        if (request == SG_IO) {
            auto& io = *static_cast<sg_io_hdr_t*>(argument);
            // Descriptor-format sense data: 8 header bytes plus the 14 announced in the eighth
            // make 22. The descriptor starting at byte 8 is the ATA status return, which carries
            // the drive's registers.
            std::uint8_t sense[22] = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, 14, 0x09, 0x0C};
            // SMART RETURN STATUS answers through the middle and high LBA registers: 0xF4 and 0x2C
            // mean a threshold was exceeded, where a healthy drive leaves 0x4F and 0xC2.
            sense[8 + 9] = 0xF4, sense[8 + 11] = 0x2C;
            std::memcpy(io.sbp, sense, sizeof sense);
            io.sb_len_wr = sizeof sense;
            // CHECK CONDITION is how the registers travel back and not a failed command, so the
            // call itself still returns 0.
            io.status = 0x02;
            if (endsInCheckCondition) endsInCheckCondition();
            return 0;
        }
        if (request == NVME_IOCTL_ADMIN_CMD) {
            auto& command = *static_cast<nvme_admin_cmd*>(argument);
            auto* data = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(command.addr));
            // An all-zero SMART log has no critical warning bit set, which is what makes the
            // verdict "Verified".
            std::memset(data, 0, command.data_len);
            // The version field is little-endian at bytes 80 to 83 of the Identify data: major 1
            // in byte 82 and minor 4 in byte 81 are shown as "1.4".
            if (command.opcode == 0x06) data[82] = 1, data[81] = 4;  // VER 1.4.0
            return 0;
        }
        errno = ENOTTY;
        return -1;
    }
};

IORegistry::EntryID media(const IORegistry& registry, const std::string& bsdName) {
    const auto id = registry.matchingBSDName(bsdName);
    // Throwing ends the test with the missing name in the message, rather than reading an empty
    // optional.
    if (!id) throw std::runtime_error("no media " + bsdName);
    return *id;
}

// The entry `steps` parents above `id`.
IORegistry::EntryID up(const IORegistry& registry, IORegistry::EntryID id, int steps) {
    // Going past the root throws, because the root has no parent.
    for (int i = 0; i < steps; ++i) id = registry.parent(id).value();
    return id;
}

const PropValue::Dictionary& dict(const IORegistry& registry, IORegistry::EntryID id, const std::string& key) {
    // Dereferences without a check, so the property must exist; the reference points into the
    // registry and must not outlive it.
    return *registry.property(id, key)->dictionary();
}

// The kernel marks every virtio disk rotational, whatever the host keeps it on: the registry claims no
// medium for it, while a SATA disk keeps the kernel's word.
TEST(IORegistryLinuxTests, AVirtualDiskClaimsNoMedium) {
    RegistryLaptop laptop;
    laptop.tree.addDisk({"vdb", "254:16", "pci0000:00/0000:00:05.0/virtio2", 10737418240,
                         {{"queue/rotational", "1\n"}}});
    FakeDrives drives;
    host::SmartVerdictCache verdicts;
    const auto registry = laptop.registry(drives, verdicts);
    const auto characteristics = [&](const std::string& kernelName) {
        // Two steps up from the media, past the block storage driver, is the device that holds the
        // characteristics.
        return dict(registry, up(registry, media(registry, laptop.alias(kernelName)), 2), "Device Characteristics");
    };
    EXPECT_FALSE(characteristics("vdb").contains("Medium Type"));
    EXPECT_EQ(characteristics("sda").at("Medium Type"), PropValue("Rotational"));
}

TEST(IORegistryLinuxTests, DisksHangBelowTheirControllersWithMediaAndStatistics) {
    RegistryLaptop laptop;
    FakeDrives drives;
    host::SmartVerdictCache verdicts;
    const auto registry = laptop.registry(drives, verdicts);

    // Aliased disks only: no device-mapper, zram or unattached loop device.
    std::vector<std::string> wholes;
    for (const auto id : registry.matchingProperty("Whole", true)) wholes.push_back(*registry.property(id, "BSD Name")->text());
    // The five are the NVMe, SATA and USB disks, the attached loop device and the SD card.
    EXPECT_EQ(wholes, (std::vector<std::string>{"disk0", "disk1", "disk2", "disk3", "disk4"}));

    // The SATA disk: driver statistics in bytes and nanoseconds, errors from the SCSI counter.
    const auto sda = media(registry, laptop.alias("sda"));
    EXPECT_EQ(*registry.property(sda, "Preferred Block Size")->integer(), 512);
    EXPECT_EQ(*registry.property(sda, "Physical Block Size")->integer(), 4096);
    EXPECT_EQ(*registry.property(sda, "Size")->integer(), 4000787030016);
    const auto sdaDriver = up(registry, sda, 1);
    EXPECT_EQ(registry.entry(sdaDriver).className, "IOBlockStorageDriver");
    const auto& stats = dict(registry, sdaDriver, "Statistics");
    EXPECT_EQ(*stats.at("Operations (Read)").integer(), 1200);
    // The kernel counts sectors of 512 bytes whatever the physical block size, here 4096: 96000
    // sectors are 49,152,000 bytes.
    EXPECT_EQ(*stats.at("Bytes (Read)").integer(), 96000 * 512);
    EXPECT_EQ(*stats.at("Bytes (Write)").integer(), 64000 * 512);
    // From milliseconds to nanoseconds: 4500 becomes 4,500,000,000.
    EXPECT_EQ(*stats.at("Total Time (Read)").integer(), 4'500'000'000);
    EXPECT_EQ(*stats.at("Total Time (Write)").integer(), 9'000'000'000);
    EXPECT_EQ(*stats.at("Errors (Read)").integer(), 31);
    // Counters Linux does not keep are left out rather than reported as zero.
    for (const char* kept : {"Errors (Write)", "Retries (Read)", "Retries (Write)"}) EXPECT_FALSE(stats.contains(kept));
    // A discard limit of 0 bytes means the disk cannot discard; the NVMe disk's limit is above
    // zero and gives true.
    EXPECT_EQ(dict(registry, sdaDriver, "IOStorageFeatures").at("Unmap"), PropValue(false));
    const auto sdaDevice = up(registry, sda, 2);
    EXPECT_EQ(registry.entry(sdaDevice).className, "IOAHCIBlockStorageDevice");
    EXPECT_EQ(registry.entry(sdaDevice).backingDevice, "/dev/sda");
    EXPECT_EQ(dict(registry, sdaDevice, "Device Characteristics").at("Medium Type"), PropValue("Rotational"));
    EXPECT_EQ(dict(registry, sdaDevice, "Device Characteristics").at("Product Revision Level"), PropValue("0A82"));
    EXPECT_EQ(dict(registry, sdaDevice, "Protocol Characteristics").at("Physical Interconnect"), PropValue("SATA"));
    EXPECT_EQ(*registry.property(sdaDevice, "SMART Status")->text(), "Failing");
    EXPECT_EQ(registry.matchingProperty("SMART Capable", true), std::vector<IORegistry::EntryID>{sdaDevice});

    // The NVMe boot disk: counters that would overflow saturate; revision and verdict from the controller.
    ASSERT_EQ(laptop.alias("nvme0n1"), "disk0");
    const auto nvme = media(registry, "disk0");
    EXPECT_EQ(*registry.property(nvme, "Content")->text(), "GUID_partition_scheme");
    const auto& nvmeStats = dict(registry, up(registry, nvme, 1), "Statistics");
    // The sector count times 512 would wrap around, so the largest signed value stands in for it.
    EXPECT_EQ(*nvmeStats.at("Bytes (Read)").integer(), INT64_MAX);
    EXPECT_EQ(*nvmeStats.at("Total Time (Read)").integer(), 7'000'000);
    EXPECT_FALSE(nvmeStats.contains("Errors (Read)"));  // no SCSI error counter behind an NVMe disk
    EXPECT_EQ(dict(registry, up(registry, nvme, 1), "IOStorageFeatures").at("Unmap"), PropValue(true));
    const auto nvmeDevice = up(registry, nvme, 2);
    EXPECT_EQ(registry.matchingProperty("NVMe SMART Capable", true), std::vector<IORegistry::EntryID>{nvmeDevice});
    EXPECT_EQ(registry.entry(nvmeDevice).backingDevice, "/dev/nvme0");
    EXPECT_EQ(*registry.property(nvmeDevice, "SMART Status")->text(), "Verified");
    // The fake's Identify data is zero apart from the version, so this serial number comes from
    // the file tree.
    EXPECT_EQ(dict(registry, nvmeDevice, "Device Characteristics").at("Serial Number"), PropValue("S5GYNX0R812345K"));
    const auto controller = up(registry, nvme, 3);
    EXPECT_EQ(registry.entry(controller).className, "IONVMeController");
    EXPECT_EQ(*registry.property(controller, "NVMe Revision Supported")->text(), "1.4");

    // Partitions sit below the whole disk's scheme.
    const auto efi = media(registry, "disk0s1");
    EXPECT_EQ(*registry.property(efi, "Whole")->boolean(), false);
    EXPECT_EQ(registry.entry(efi).name, "EFI System Partition");
    EXPECT_EQ(registry.entry(up(registry, efi, 1)).className, "IOGUIDPartitionScheme");
    EXPECT_EQ(up(registry, efi, 2), nvme);
    // The first 1538 MiB of the disk are not part of this partition: 500,107,862,016 less
    // 1,612,709,888 leaves 498,495,152,128 bytes.
    EXPECT_EQ(*registry.property(media(registry, "disk0s3"), "Size")->integer(), 500107862016 - 1538 * 1048576);

    // The disk image and the SD card.
    const auto loop = laptop.alias("loop0");
    const auto image = up(registry, media(registry, loop), 2);
    EXPECT_EQ(dict(registry, image, "Protocol Characteristics").at("Physical Interconnect"),
              PropValue("Virtual Interface"));
    EXPECT_EQ(dict(registry, image, "Device Characteristics").at("Product Name"), PropValue("Disk Image"));
    EXPECT_EQ(*registry.property(media(registry, loop), "Writable")->boolean(), false);
    // Here the property is absent altogether, which differs from an Unmap of false.
    EXPECT_EQ(registry.property(up(registry, media(registry, laptop.alias("mmcblk0")), 1), "IOStorageFeatures"), nullptr);
}

TEST(IORegistryLinuxTests, UsbDiskHasItsDeviceInterfaceDriverAndPortAbove) {
    RegistryLaptop laptop;
    FakeDrives drives;
    host::SmartVerdictCache verdicts;
    const auto registry = laptop.registry(drives, verdicts);

    const auto driver = up(registry, media(registry, laptop.alias("sdb")), 1);
    std::vector<std::string> classes;
    // Collects the classes from the nearest parent outwards and stops at the root, so a missing,
    // extra or swapped layer fails the comparison.
    for (auto id = registry.parent(driver); id; id = registry.parent(*id)) classes.push_back(registry.entry(*id).className);
    EXPECT_EQ(classes, (std::vector<std::string>{"IOSCSIPeripheralDeviceType00", "IOUSBMassStorageUASDriver",
                                                 "IOUSBHostInterface", "IOUSBHostDevice", "AppleUSBHostPort",
                                                 "AppleUSBHostController", "IORegistryEntry"}));
    // Four above the driver: storage device, mass storage driver, interface, then the USB device.
    const auto usb = up(registry, driver, 4);
    const auto& props = registry.entry(usb).properties;
    EXPECT_EQ(*props.at("idVendor").integer(), 0x04E8);
    EXPECT_EQ(*props.at("idProduct").integer(), 0x4001);
    EXPECT_EQ(*props.at("USB Vendor Name").text(), "Samsung");
    EXPECT_EQ(*props.at("kUSBProductString").text(), "PSSD T7");
    EXPECT_EQ(*props.at("kUSBSerialNumberString").text(), "S5TANS0R901234A");
    EXPECT_EQ(*props.at("Device Speed").integer(), 4);  // 10 Gbit/s
    const auto port = up(registry, usb, 1);
    EXPECT_EQ(registry.entry(port).name, "usb2-port1");
    EXPECT_EQ(*dict(registry, port, "port-statistics").at("kPortStatOverCurrentCount").integer(), 2);

    const auto storage = up(registry, driver, 1);
    EXPECT_EQ(dict(registry, storage, "Device Characteristics").at("Product Name"), PropValue("PSSD T7"));
    EXPECT_EQ(dict(registry, storage, "Device Characteristics").at("Vendor Name"), PropValue("Samsung"));
    EXPECT_EQ(dict(registry, storage, "Protocol Characteristics").at("Physical Interconnect"), PropValue("USB"));
    EXPECT_EQ(registry.property(storage, "SMART Capable"), nullptr);  // reached through smartctl instead
}

TEST(IORegistryLinuxTests, SmartStatusOnlyFromARealReadingAndAskedOncePerLifetime) {
    RegistryLaptop laptop;
    FakeDrives drives;
    drives.denied = true;
    auto now = std::chrono::steady_clock::time_point{};
    // The cache reads the test's own clock by reference, so moving `now` ages the verdicts without
    // waiting.
    host::SmartVerdictCache verdicts(std::chrono::minutes(10), [&] { return now; });

    const auto unprivileged = laptop.registry(drives, verdicts);
    for (std::size_t id = 0; id < unprivileged.size(); ++id) {
        // A refused query must leave the property out, as a missing reading is neither "Verified"
        // nor "Failing".
        EXPECT_EQ(unprivileged.property(id, "SMART Status"), nullptr) << unprivileged.entry(id).className;
        EXPECT_EQ(unprivileged.property(id, "NVMe Revision Supported"), nullptr);
    }

    // The failed answers are kept too: the drives are asked again only when the lifetime is over.
    drives.denied = false;
    // The drives would answer by now, but the refusal is still cached, so no command reaches them.
    EXPECT_EQ(laptop.registry(drives, verdicts).matchingProperty("SMART Status", "Failing").size(), 0u);
    EXPECT_EQ(drives.commands, 0);
    // One minute past the ten-minute lifetime, so the next registry must ask again.
    now += std::chrono::minutes(11);
    const auto later = laptop.registry(drives, verdicts);
    EXPECT_EQ(later.matchingProperty("SMART Status", "Failing").size(), 1u);
    const int asked = drives.commands;
    EXPECT_GT(asked, 0);
    (void)laptop.registry(drives, verdicts);
    // Compared with the earlier count and not a fixed number, since how many commands one reading
    // takes does not matter here.
    EXPECT_EQ(drives.commands, asked);
}

TEST(IORegistryLinuxTests, KernelErrorsLeaveOutWhatTheSystemsOwnStatusQueriesCaused) {
    RegistryLaptop laptop;
    const auto counter = laptop.dir / "root/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/"
                                      "block/sda/device/ioerr_cnt";
    std::uint64_t kernelCount = 0x1f;  // errors from before the system was first run
    const auto setCounter = [&](std::uint64_t value) {
        kernelCount = value;
        writeFile(counter, fmt::format("0x{:x}\n", value));
    };
    FakeDrives drives;
    // Imitates the kernel, which counts a command ending in CHECK CONDITION as an error, even a
    // successful status query.
    drives.endsInCheckCondition = [&] { setCounter(kernelCount + 1); };
    // Shared by all the readings below, so only the first one asks the drive; later queries come
    // from askStatus, which goes past the cache.
    host::SmartVerdictCache verdicts;
    const auto readErrors = [&] {
        const auto registry = laptop.registry(drives, verdicts);
        return *dict(registry, up(registry, media(registry, laptop.alias("sda")), 1), "Statistics")
                    .at("Errors (Read)")
                    .integer();
    };
    const auto askStatus = [&] {
        const auto client = host::makeLinuxAtaSmartClient(host::LinuxRoot{laptop.tree.root()}, drives,
                                                          laptop.ownErrorsFile());
        host::IORegistryEntry service;
        service.backingDevice = "/dev/sda";
        ASSERT_TRUE(client->open(service)->returnStatus().has_value());
    };

    // The registry's own status query and two more from the native reader add to the kernel's
    // count, never to the errors shown.
    EXPECT_EQ(readErrors(), 31);
    // The registry's single query raised the kernel's count from 31 to 32, of which one is booked
    // as its own.
    EXPECT_EQ(kernelCount, 0x20u);
    askStatus();
    askStatus();
    EXPECT_EQ(kernelCount, 0x22u);
    // The kernel now stands at 34 with three booked, which leaves 31.
    EXPECT_EQ(readErrors(), 31);

    // A real error between the queries still shows.
    setCounter(kernelCount + 1);
    // 35 less the three booked is 32; the query that follows raises both numbers by one and
    // changes nothing shown.
    EXPECT_EQ(readErrors(), 32);
    askStatus();
    EXPECT_EQ(readErrors(), 32);

    // Attached anew, the disk's counter starts from zero: what was booked before no longer applies.
    setCounter(2);
    // Four errors are booked by now, more than the counter holds; both new errors must show, not a
    // difference below zero.
    EXPECT_EQ(readErrors(), 2);
    askStatus();
    EXPECT_EQ(readErrors(), 2);

    // The book of an earlier boot no longer applies.
    laptop.tree.setBootId("4f2c1d8e-77b5-4e0a-9a51-0c3de1f2a6b9");
    // The kernel's count is 3, one of them booked in the boot before. With a new boot id that
    // booking is dropped and all three show.
    EXPECT_EQ(readErrors(), 3);
    askStatus();
    EXPECT_EQ(readErrors(), 3);

    // Without a usable book every error counts.
    std::filesystem::remove_all(laptop.ownErrorsFile().parent_path());
    // A regular file in the folder's place keeps the book from being read or created again, so the
    // kernel's full count of 4 is shown.
    writeFile(laptop.ownErrorsFile().parent_path(), "not a folder");
    EXPECT_EQ(readErrors(), 4);
}

}  // namespace
