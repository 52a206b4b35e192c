#pragma once
// Reads the SMART / Health Information log (page 02h) of every NVMe controller straight from the
// controller and decodes it into extended telemetry with the controller's identity. Nothing is
// cached: the test engines call it repeatedly to follow the drive temperature.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/RegistryLookup.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"

namespace drevon {

class NativeNVMeExtendedReader {
public:
    using ClientSource = std::function<std::unique_ptr<host::NvmeSmartClient>()>;

    // The registry and NVMe user client of this process's machine.
    NativeNVMeExtendedReader();
    NativeNVMeExtendedReader(RegistrySource registry, ClientSource client);

    // One record per controller whose log page could be read, in registry order. Never fails.
    std::vector<NVMeExtendedTelemetry> readAllNVMeTelemetry() const;

    // Decodes a log page; nothing when it holds fewer than 224 bytes.
    static std::optional<NVMeExtendedTelemetry> parseFullNVMeLogPage02(const std::vector<std::uint8_t>& bytes,
                                                                       std::string id,
                                                                       std::optional<std::string> bsdName,
                                                                       std::string modelName, std::string serialNumber,
                                                                       std::string firmwareRevision);

    // Who holds the controller's exclusive S.M.A.R.T. channel (the creator of the first open user
    // client), so a missing reading can be explained; nothing when no one does.
    std::optional<std::string> currentNVMeSmartClientHolder() const;

private:
    struct ControllerMetadata {
        std::string model;
        std::string serial;
        std::string firmware;
    };

    static ControllerMetadata readControllerMetadata(const host::IORegistryEntry& service);

    RegistrySource registry_;
    ClientSource client_;
};

}  // namespace drevon
