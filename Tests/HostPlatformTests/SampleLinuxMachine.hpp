#pragma once
// A Linux laptop for the host layer's tests: root on a device-mapper volume over nvme0n1p3, a SATA
// disk with three partitions, an SD card, an attached ISO image (loop0), an unused loop1 and zram0.

#include <string>

#include "Support/FakeLinuxTree.hpp"

namespace sample {

void buildLaptop(testsupport::FakeLinuxTree& tree);

// The mount table that goes with it.
extern const char* const kLaptopMountInfo;

// A second SATA disk plugged in later.
testsupport::FakeDisk extraSataDisk(const std::string& name, const std::string& deviceNumber);

}  // namespace sample
