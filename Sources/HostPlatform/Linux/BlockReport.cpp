#include "HostPlatform/Linux/BlockReport.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "HostPlatform/Linux/DiskContentProbe.hpp"
#include "HostPlatform/Linux/UdevProperties.hpp"

namespace host {
namespace {

void fillEmpty(std::string& field, const std::string& probed) {
    if (field.empty()) field = probed;
}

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

}  // namespace

void addProbedContent(LsblkReport& report, const LinuxRoot& root, const BlockDeviceScan& scan) {
    for (const auto& disk : scan.devices) {
        if (!isAliasedDisk(disk)) continue;
        std::vector<std::string> unrecorded;
        if (readUdevProperties(root, disk.deviceNumber).empty()) unrecorded.push_back(disk.kernelName);
        for (const auto& part : disk.partitions) {
            if (readUdevProperties(root, part.deviceNumber).empty()) unrecorded.push_back(part.kernelName);
        }
        if (unrecorded.empty()) continue;
        for (const auto& probed : probeDiskContent(root, disk)) {
            if (std::find(unrecorded.begin(), unrecorded.end(), probed.kernelName) != unrecorded.end()) {
                addFacts(report, probed);
            }
        }
    }
}

LsblkReport readBlockReport(const LinuxRoot& root, const BlockDeviceScan& scan) {
    auto report = readUdevBlockReport(root, scan);
    addProbedContent(report, root, scan);
    return report;
}

}  // namespace host
