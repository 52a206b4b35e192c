/*
 * Builds, below one root folder, the sysfs, procfs and dev entries that describe block devices.
 * Adding a disk writes its folder under sys/devices first, then the links in sys/block and
 * sys/dev/block that lead to it, and records the folder by disk name. Setting slaves and removing
 * a disk look the folder up in that record, so a disk has to be added before its slaves are set.
 */
#include "Support/FakeLinuxTree.hpp"

#include "Support/TempDir.hpp"

namespace testsupport {

namespace fs = std::filesystem;

FakeLinuxTree::FakeLinuxTree(fs::path root) : root_(std::move(root)) {
    fs::create_directories(root_ / "sys/block");
    fs::create_directories(root_ / "dev");
    setBootId("6f1b0c52-3f65-4b0e-9d8e-2c7a51d0e001");
}

fs::path FakeLinuxTree::diskFolder(const FakeDisk& disk) const {
    return root_ / "sys/devices" / disk.parent / "block" / disk.name;
}

void FakeLinuxTree::addDisk(const FakeDisk& disk, const std::vector<FakePartition>& partitions) {
    const auto folder = diskFolder(disk);
    fs::create_directories(folder);
    writeFile(folder / "dev", disk.deviceNumber + "\n");
    // sysfs counts sizes and starts in 512-byte sectors whatever the drive's own sector size, so
    // 1048576 bytes are written as 2048. A remainder below 512 is dropped.
    writeFile(folder / "size", std::to_string(disk.sizeBytes / 512) + "\n");
    for (const auto& [name, value] : disk.attributes) writeFile(folder / name, value);
    for (const auto& part : partitions) {
        const auto partFolder = folder / part.name;
        writeFile(partFolder / "dev", part.deviceNumber + "\n");
        writeFile(partFolder / "partition", std::to_string(part.number) + "\n");
        writeFile(partFolder / "start", std::to_string(part.startBytes / 512) + "\n");
        writeFile(partFolder / "size", std::to_string(part.sizeBytes / 512) + "\n");
        writeFile(root_ / "dev" / part.name, "");
    }
    const auto link = root_ / "sys/block" / disk.name;
    // Creating a link over an existing name fails, so an old one goes first; a missing one is no
    // error.
    fs::remove(link);
    // The target is relative to the folder that holds the link: sda with the default parent gets
    // ../devices/virtual/block/sda.
    fs::create_directory_symlink(fs::path("../devices") / disk.parent / "block" / disk.name, link);
    linkNumber(disk.deviceNumber, folder);
    for (const auto& part : partitions) linkNumber(part.deviceNumber, folder / part.name);
    writeFile(root_ / "dev" / disk.name, "");
    folders_[disk.name] = folder;
}

void FakeLinuxTree::linkNumber(const std::string& deviceNumber, const fs::path& folder) {
    const auto link = root_ / "sys/dev/block" / deviceNumber;
    fs::create_directories(link.parent_path());
    fs::remove(link);
    // The target is the folder's path as built from root_, not a relative one as in sys/block.
    // removeDisk compares it with the recorded folder, so the two must stay spelled alike.
    fs::create_directory_symlink(folder, link);
}

void FakeLinuxTree::removeDisk(const std::string& name) {
    fs::remove(root_ / "sys/block" / name);
    if (const auto it = folders_.find(name); it != folders_.end()) {
        // The numbers of the disk and of its partitions go with it.
        std::error_code ignored;
        // Gathered first and removed after the walk, as it is unspecified whether a directory
        // iterator still shows entries removed under it.
        std::vector<fs::path> numbers;
        for (const auto& number : fs::directory_iterator(root_ / "sys/dev/block", ignored)) {
            const auto target = fs::read_symlink(number.path(), ignored);
            // A target equal to the folder is the disk's own number; one directly inside it, such
            // as block/sda/sda1, is a partition's.
            if (target == it->second || target.parent_path() == it->second) numbers.push_back(number.path());
        }
        for (const auto& number : numbers) fs::remove(number, ignored);
        fs::remove_all(it->second);
    }
    fs::remove(root_ / "dev" / name);
}

void FakeLinuxTree::setSlaves(const std::string& name, const std::vector<std::string>& slaves) {
    // at() throws std::out_of_range for a disk that was never added.
    const auto folder = folders_.at(name) / "slaves";
    fs::create_directories(folder);
    for (const auto& slave : slaves) writeFile(folder / slave, "");
}

void FakeLinuxTree::setMountInfo(const std::string& text) { writeFile(root_ / "proc/self/mountinfo", text); }

void FakeLinuxTree::setBootId(const std::string& id) {
    writeFile(root_ / "proc/sys/kernel/random/boot_id", id + "\n");
}

}  // namespace testsupport
