/*
 * Plays back recorded S.M.A.R.T. answers for a simulated machine and picks the client this process
 * uses. The client loads a recording by the service's backing device on each open and moves it
 * into the device, which then answers from its own copy and does not depend on the client.
 */
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/SmartRecording.hpp"

namespace host {

namespace {

class FixtureAtaSmartDevice final : public AtaSmartDevice {
public:
    explicit FixtureAtaSmartDevice(PropDictionary recording) : recording_(std::move(recording)) {}

    // Accepted without effect: later reads answer the same even after disabling.
    bool enableOperations(bool) override { return true; }

    std::optional<bool> returnStatus() override {
        const auto it = recording_.find("thresholdExceeded");
        // A missing or non-boolean value means the status could not be read, which differs from a
        // recorded false.
        if (it == recording_.end() || it->second.boolean() == nullptr) return std::nullopt;
        return *it->second.boolean();
    }

    bool readData(SmartPage& page) override { return copyRecordedPage(recording_, "data", page); }
    bool readThresholds(SmartPage& page) override { return copyRecordedPage(recording_, "thresholds", page); }

private:
    PropDictionary recording_;
};

class FixtureAtaSmartClient final : public AtaSmartClient {
public:
    explicit FixtureAtaSmartClient(std::filesystem::path root) : root_(std::move(root)) {}

    std::unique_ptr<AtaSmartDevice> open(const IORegistryEntry& service) override {
        auto recording = readSmartRecording(root_, service.backingDevice, "ata");
        // No recording means the device cannot be opened, so callers must check for null.
        if (!recording) return nullptr;
        return std::make_unique<FixtureAtaSmartDevice>(std::move(*recording));
    }

private:
    std::filesystem::path root_;
};

}  // namespace

std::unique_ptr<AtaSmartClient> makeFixtureAtaSmartClient(std::filesystem::path machineRoot) {
    return std::make_unique<FixtureAtaSmartClient>(std::move(machineRoot));
}

std::unique_ptr<AtaSmartClient> makeAtaSmartClient() {
    // The simulated machine takes precedence, so the Linux client is not even created when one is
    // set.
    if (const auto machine = simulatedMachineRoot()) return makeFixtureAtaSmartClient(*machine);
    return makeLinuxAtaSmartClient();
}

}  // namespace host
