/*
 * Builds the report on the listed disks from two sources: udev's records first, then what is read
 * from the disks themselves where those records leave gaps. A probed fact never replaces a value
 * udev gave; it fills an empty field or adds a device the report lacks. Disks and partitions whose
 * content could not be established are noted in the report with their state.
 */
#include "HostPlatform/Linux/BlockReport.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "HostPlatform/Linux/DiskContentProbe.hpp"
#include "HostPlatform/Linux/UdevProperties.hpp"

namespace host {
namespace {

// The disks a listing shows, whose records and content are worth reading: aliased disks, and of the images
// only those the scan read.
bool isListed(const BlockDevice& device) { return isAliasedDisk(device) && !device.namedOnly; }

// The listed disks of a scan alone.
BlockDeviceScan listedDisksOf(const BlockDeviceScan& scan) {
    BlockDeviceScan listed;
    std::copy_if(scan.devices.begin(), scan.devices.end(), std::back_inserter(listed.devices), isListed);
    return listed;
}

void fillEmpty(std::string& field, const std::string& probed) {
    if (field.empty()) field = probed;
}

// Merges by kernel name: a device the report lacks is taken over whole, otherwise the fields below
// are filled one by one where they are empty.
void addFacts(LsblkReport& report, const LsblkDevice& probed) {
    auto* device = report.find(probed.kernelName);
    if (device == nullptr) {
        report.devices.push_back(probed);
        return;
    }
    fillEmpty(device->fileSystemType, probed.fileSystemType);
    fillEmpty(device->fileSystemVersion, probed.fileSystemVersion);
    fillEmpty(device->label, probed.label);
    fillEmpty(device->uuid, probed.uuid);
    fillEmpty(device->partitionType, probed.partitionType);
    fillEmpty(device->partitionLabel, probed.partitionLabel);
    fillEmpty(device->partitionUuid, probed.partitionUuid);
    fillEmpty(device->partitionTableType, probed.partitionTableType);
}

void addProbedContent(LsblkReport& report, const LinuxRoot& root, const BlockDeviceScan& scan,
                      const DiskContentStore& store) {
    std::vector<const BlockDevice*> disks;
    // Runs parallel to `disks`: unrecorded[i] names the devices of disks[i], itself or its
    // partitions, for which udev has no properties.
    std::vector<std::vector<std::string>> unrecorded;
    for (const auto& disk : scan.devices) {
        if (!isListed(disk)) continue;
        std::vector<std::string> names;
        if (readUdevProperties(root, disk.deviceNumber).empty()) names.push_back(disk.kernelName);
        for (const auto& part : disk.partitions) {
            if (readUdevProperties(root, part.deviceNumber).empty()) names.push_back(part.kernelName);
        }
        // A table the kernel made no partitions of (no partition scanning): its entries are read from the disk.
        const auto* recorded = report.find(disk.kernelName);
        // For example, udev records a gpt table on sdb but the scan shows no partitions: `names`
        // is empty, yet the disk must still be read.
        const bool unmadePartitions = disk.partitions.empty() && recorded != nullptr &&
                                      !recorded->partitionTableType.empty();
        if (names.empty() && !unmadePartitions) continue;
        disks.push_back(&disk);
        unrecorded.push_back(std::move(names));
    }
    // The results are matched to `disks` by index below, so a disk and its names must be pushed
    // together above.
    const auto contents = store.contentOf(root, scan, disks, [root](const BlockDevice& disk, const ProbedContent* earlier) {
        return probeDiskContent(root, disk, {}, earlier);
    });
    for (std::size_t i = 0; i < disks.size(); ++i) {
        if (contents[i].state != DiskContentState::known) {
            report.unknownContent[disks[i]->kernelName] = contents[i].state;
        }
        report.unknownContent.insert(contents[i].partitionStates.begin(), contents[i].partitionStates.end());
        for (const auto& probed : contents[i].devices) {
            // A name the scan does not know comes from a table entry without a kernel partition,
            // so udev cannot have described it and its facts are taken. For a known name they
            // count only if udev had no record: with sdb recorded and sdb1 not, the read covers
            // the disk but sdb1's facts alone are added.
            const bool kernelMade = scan.wholeDeviceOf(probed.kernelName) != nullptr;
            if (!kernelMade || std::find(unrecorded[i].begin(), unrecorded[i].end(), probed.kernelName) !=
                                   unrecorded[i].end()) {
                addFacts(report, probed);
            }
        }
    }
}

}  // namespace

// The udev report must come first, as the second step looks up its partition table types and fills
// its empty fields. That step gets the whole scan and skips unlisted disks itself.
LsblkReport readBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan, const DiskContentStore& store) {
    auto report = readUdevBlockReport(root, listedDisksOf(scan));
    addProbedContent(report, root, scan, store);
    return report;
}

}  // namespace host
