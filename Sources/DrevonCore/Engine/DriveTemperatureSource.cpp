/*
 * Looks up the tested disk's temperature by running the telemetry source and taking the first
 * record with its name.
 */
#include "DrevonCore/Engine/DriveTemperatureSource.hpp"

#include <memory>

#include "DrevonCore/Engine/NativeNVMeExtendedReader.hpp"

namespace drevon {

NVMeTelemetrySource nativeNVMeTelemetry() {
    // Shared ownership keeps one reader alive for every copy of the returned function.
    auto reader = std::make_shared<NativeNVMeExtendedReader>();
    return [reader] { return reader->readAllNVMeTelemetry(); };
}

std::optional<std::int64_t> temperatureOfDisk(const NVMeTelemetrySource& source,
                                              const std::optional<std::string>& bsdName) {
    // Without a name, the source is not run.
    if (!bsdName) return std::nullopt;
    for (const auto& record : source()) {
        if (record.bsdName == bsdName) return record.compositeTempCelsius;
    }
    return std::nullopt;
}

}  // namespace drevon
