#pragma once
// A fake Linux machine in a folder: sys/block entries that point into sys/devices the way sysfs
// does, proc/self/mountinfo, the boot id, and dev/ nodes as plain files. The Linux backends read it
// through host::LinuxRoot, so tests describe any machine without touching this one's devices.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct FakeDisk {
    std::string name;          // kernel name: sda, nvme0n1, loop0
    std::string deviceNumber;  // "8:0"
    // Where the disk hangs in the device tree, below /sys/devices ("pci0000:00/0000:00:17.0/ata1/host0/
    // target0:0:0/0:0:0:0"); the kernel adds "/block/<name>".
    std::string parent = "virtual";
    std::uint64_t sizeBytes = 0;
    // Attribute files relative to the disk's folder ("device/model", "queue/rotational", "removable").
    std::map<std::string, std::string> attributes;
};

struct FakePartition {
    std::string name;  // sda1, nvme0n1p2
    std::string deviceNumber;
    int number = 0;
    std::uint64_t startBytes = 0;
    std::uint64_t sizeBytes = 0;
};

class FakeLinuxTree {
public:
    explicit FakeLinuxTree(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }

    void addDisk(const FakeDisk& disk, const std::vector<FakePartition>& partitions = {});
    void removeDisk(const std::string& name);
    // A device built on others (device-mapper, md): its slaves/ entries.
    void setSlaves(const std::string& name, const std::vector<std::string>& slaves);
    void setMountInfo(const std::string& text);
    void setBootId(const std::string& id);

private:
    // /sys/dev/block/<major:minor>, leading to the device's folder.
    void linkNumber(const std::string& deviceNumber, const std::filesystem::path& folder);

    std::filesystem::path diskFolder(const FakeDisk& disk) const;

    std::filesystem::path root_;
    std::map<std::string, std::filesystem::path> folders_;
};

}  // namespace testsupport
