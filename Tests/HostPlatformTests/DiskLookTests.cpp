#include <gtest/gtest.h>

#include <cerrno>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Devices/DeviceControl.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Registry/IORegistryLinux.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "HostPlatform/Volumes/VolumeInfoLinux.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/FileOpens.hpp"

namespace {

namespace fs = std::filesystem;

class NoDeviceAnswers : public host::DeviceControl {
public:
    int control(int, unsigned long, void*) override {
        errno = EPERM;
        return -1;
    }
};

struct WatchedLaptop {
    testsupport::TempDir dir{"drevon-look"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    host::LinuxRoot root{tree.root()};
    fs::path store = dir / "runtime/drevon/aliases.json";

    // The alias map is kept from a first look, as on a machine where the disks were listed before.
    WatchedLaptop() {
        sample::buildLaptop(tree);
        host::LinuxDiskAliases(root, store).table();
    }

    fs::path blockFolder() const { return tree.root() / "sys/block"; }
    fs::path mountTable() const { return tree.root() / "proc/self/mountinfo"; }

    testsupport::FileOpens counter() const {
        return testsupport::FileOpens({blockFolder(), mountTable().parent_path(), store.parent_path()});
    }
};

// What `drevon status` asks of the disks, each from a place of its own: the alias table of a typed name, the
// descriptions of the listing, the registry for every reader of it, the volume of a path, a device to open.
void askAsAStatusDoes(WatchedLaptop& laptop) {
    const auto& root = laptop.root;
    host::LinuxDiskAliases aliases(root, laptop.store);
    EXPECT_TRUE(aliases.table().disk("disk0"));
    const auto session = host::makeLinuxDiskArbitration(root, laptop.store);
    EXPECT_TRUE(session->copyDescription("disk0"));
    EXPECT_TRUE(session->copyDescription("disk0s1"));
    NoDeviceAnswers devices;
    const auto ata = host::makeLinuxAtaSmartClient(root, devices, laptop.dir / "own-errors.json");
    const auto nvme = host::makeLinuxNvmeSmartClient(root, devices);
    host::SmartVerdictCache verdicts;
    const host::OwnCommandErrorLedger ownErrors(root, laptop.dir / "own-errors.json");
    for (int reader = 0; reader < 3; ++reader) {
        const auto registry = host::readLinuxIORegistry({root, *ata, *nvme, verdicts, ownErrors}, laptop.store);
        EXPECT_TRUE(registry.matchingBSDName("disk0"));
    }
    host::LinuxVolumeInfo volumes(root, [](const std::string&) {
        return host::FileSystemSpace{1 << 30, 1 << 29, false};
    });
    EXPECT_TRUE(volumes.volumeOf("/"));
    EXPECT_TRUE(aliases.resolveDevicePath("/dev/rdisk0s1"));
    EXPECT_TRUE(aliases.table().disk("disk0"));
}

// A command holds one look: the block devices are listed once, the mount table and the alias map read once,
// however many places ask. A program that holds none (the studio) reads the machine anew at each question.
TEST(DiskLookTests, ACommandReadsTheDiskCatalogOnce) {
    WatchedLaptop laptop;
    auto opens = laptop.counter();
    {
        const host::HeldDiskLook look(laptop.root, laptop.store);
        askAsAStatusDoes(laptop);
    }
    auto counted = opens.take();
    EXPECT_EQ(counted[laptop.blockFolder()], 1);
    EXPECT_EQ(counted[laptop.mountTable()], 1);
    EXPECT_EQ(counted[laptop.store], 1);

    askAsAStatusDoes(laptop);
    counted = opens.take();
    EXPECT_GE(counted[laptop.blockFolder()], 5);
    EXPECT_GE(counted[laptop.mountTable()], 5);
}

// A device path is resolved from the alias map and the one disk it names (the smartctl stand-in, authopen),
// without listing every disk; a disk that is no longer the one the map recorded is looked up afresh.
TEST(DiskLookTests, ADevicePathIsResolvedWithoutAListing) {
    WatchedLaptop laptop;
    host::LinuxDiskAliases aliases(laptop.root, laptop.store);
    const auto sda = aliases.table().aliasOf("sda").value();
    auto opens = laptop.counter();

    const auto resolved = aliases.resolveDevicePath("/dev/r" + sda + "s2");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, laptop.tree.root() / "dev/sda2");
    EXPECT_EQ(opens.take()[laptop.blockFolder()], 0);

    // Another disk in sda's place: the map's record no longer holds, and the listing gives it its own alias.
    laptop.tree.removeDisk("sda");
    laptop.tree.addDisk(sample::extraSataDisk("sda", "8:0"), {{"sda1", "8:1", 1, 1 << 20, 1 << 30}});
    EXPECT_FALSE(aliases.resolveDevicePath("/dev/" + sda));
    EXPECT_EQ(opens.take()[laptop.blockFolder()], 1);
    const auto swapped = aliases.table().aliasOf("sda").value();
    EXPECT_NE(swapped, sda);
    EXPECT_EQ(aliases.resolveDevicePath("/dev/" + swapped + "s1")->path, laptop.tree.root() / "dev/sda1");
}

}  // namespace
