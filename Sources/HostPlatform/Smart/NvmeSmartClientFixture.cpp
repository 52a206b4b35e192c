/*
 * Answers NVMe SMART requests from a recorded machine and chooses between that and the real
 * controller. Opening a service reads the recording once and moves its "nvme" member into the
 * device, so later page reads copy from memory and touch no file.
 */
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "HostPlatform/Smart/SmartRecording.hpp"

namespace host {

namespace {

class FixtureNvmeSmartDevice final : public NvmeSmartDevice {
public:
    explicit FixtureNvmeSmartDevice(PropDictionary recording) : recording_(std::move(recording)) {}

    // A recorded page shorter than the buffer is filled up with zeros and a longer one is cut;
    // when the member is missing the caller's page is left as it was.
    bool readSmartLog(SmartPage& page) override { return copyRecordedPage(recording_, "smartLog", page); }
    bool identifyController(NvmeIdentifyPage& page) override { return copyRecordedPage(recording_, "identify", page); }

private:
    PropDictionary recording_;
};

class FixtureNvmeSmartClient final : public NvmeSmartClient {
public:
    explicit FixtureNvmeSmartClient(std::filesystem::path root) : root_(std::move(root)) {}

    std::unique_ptr<NvmeSmartDevice> open(const IORegistryEntry& service) override {
        auto recording = readSmartRecording(root_, service.backingDevice, "nvme");
        if (!recording) return nullptr;
        return std::make_unique<FixtureNvmeSmartDevice>(std::move(*recording));
    }

private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<NvmeSmartClient> makeFixtureNvmeSmartClient(std::filesystem::path machineRoot) {
    return std::make_unique<FixtureNvmeSmartClient>(std::move(machineRoot));
}

std::unique_ptr<NvmeSmartClient> makeNvmeSmartClient() {
    // A simulated machine takes precedence, so no real node is opened while one is set.
    if (const auto machine = simulatedMachineRoot()) return makeFixtureNvmeSmartClient(*machine);
    return makeLinuxNvmeSmartClient();
}

}  // namespace host
