#pragma once
// A Linux laptop for the host layer's tests: root on a device-mapper volume over nvme0n1p3, a SATA
// disk with three partitions, an SD card, an attached ISO image (loop0), an unused loop1 and zram0.

#include <filesystem>
#include <string>

#include "HostPlatform/DiskUtility/LinuxDiskCatalog.hpp"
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

}  // namespace sample
