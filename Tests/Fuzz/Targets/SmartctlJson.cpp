// smartctl's JSON output, turned into a scored drive report.
#include <cstdint>
#include <vector>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    ferrow::PhysicalDiskInfo disk;
    disk.id = "disk0";
    disk.deviceModel = "Fuzz Drive";
    const auto report = drevon::SmartDiagnosticsEngine::parseSmartctlJSON(bytes, disk, {});
    // The report is stored and exported, so whatever was read must have a JSON form.
    if (report) host::encodeJson(*report, host::JsonStyle::compact);
    return 0;
}
