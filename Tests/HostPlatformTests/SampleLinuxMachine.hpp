#pragma once
// A Linux laptop for the host layer's tests: root on a device-mapper volume over nvme0n1p3, a SATA
// disk with three partitions, an SD card, an attached ISO image (loop0), an unused loop1 and zram0.

#include <chrono>
#include <filesystem>
#include <string>

#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "Support/FakeLinuxTree.hpp"
#include "Support/TempDir.hpp"

namespace sample {

void buildLaptop(testsupport::FakeLinuxTree& tree);

// The mount table that goes with it.
extern const char* const kLaptopMountInfo;

// Recorded lsblk output and the documents expected of it.
extern const std::filesystem::path kLinuxFixtures;

// A second SATA disk plugged in later.
testsupport::FakeDisk extraSataDisk(const std::string& name, const std::string& deviceNumber);

// The laptop as the disk utility sees it, with the recorded lsblk output and fixed volume sizes.
struct LaptopCatalog {
    testsupport::TempDir dir{"drevon-catalog"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    host::DiskAliasTable aliases;
    host::LinuxDiskCatalog catalog;

    LaptopCatalog();
    host::CatalogMatch find(const std::string& target) const;
};

// A virtual machine whose kernel numbers its disks: the boot disk vda (sequence number 1) and disk images on loop
// devices.
struct SequencedMachine {
    testsupport::TempDir dir{"drevon-diskseq"};
    testsupport::FakeLinuxTree tree{dir / "root"};

    SequencedMachine();
    void attachImage(const std::string& loop, const std::string& file, int sequence);
    // The alias map of `user`'s runtime folder.
    std::filesystem::path store(const std::string& user = "root") const;
    host::LinuxDiskAliases aliases(const std::string& user) const;
    // Root's look at `now`, with the disks gone this boot session (as the log tool's).
    host::DiskAliasTable look(std::chrono::system_clock::time_point now) const;
};

}  // namespace sample
