// The NVMe health log page, read both for the short report and for the extended telemetry.
#include <cstdint>
#include <vector>

#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"
#include "FerrowCore/Engine/NVMeSmartEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (const auto report = ferrow::NVMeSmartEngine::parseNVMeSmartLog(bytes, "nvme0", "Fuzz NVMe")) {
        host::encodeJson(*report, host::JsonStyle::compact);
    }
    if (const auto telemetry =
            drevon::NativeNVMeExtendedReader::parseFullNVMeLogPage02(bytes, "disk0", "disk0", "Fuzz NVMe", "S", "F")) {
        host::encodeJson(*telemetry, host::JsonStyle::compact);
    }
    return 0;
}
