/*
 * Gives store tests their inputs (drives, dates, a logger writing to a folder the test picks) and
 * the means to look at what a store left behind, in the log and on disk.
 */
#include "DrevonCoreTests/Samples/DriveStoreSamples.hpp"

#include <stdexcept>

#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/Iso8601.hpp"

namespace samples {

// The id is held by the report and by its disk, so both are set. Nested sections such as
// nvmeTelemetry keep fullReport's "disk0" and serial number.
drevon::DriveDiagnosticReport drive(const std::string& id, const std::string& serialNumber) {
    auto report = fullReport();
    report.id = id;
    report.physicalDisk.id = id;
    report.serialNumber = serialNumber;
    return report;
}

std::chrono::system_clock::time_point at(const std::string& iso8601) {
    const auto parsed = host::iso8601::parse(iso8601);
    // A mistyped date in a test fails here with its text, before the empty result could be
    // dereferenced.
    if (!parsed) throw std::invalid_argument("not a date: " + iso8601);
    return *parsed;
}

std::shared_ptr<vyra::VyraAppLogger> loggerIn(const std::filesystem::path& folder) {
    return std::make_shared<vyra::VyraAppLogger>("Drevon", folder, 1 << 20, 1, [] {
        return vyra::VyraAppVersion{"1.0.0", "100"};
    });
}

std::vector<std::string> warningsOf(vyra::VyraAppLogger& logger) {
    std::vector<std::string> messages;
    for (const auto& entry : logger.recentEntries(100, vyra::VyraLogLevel::warn)) messages.push_back(entry.message);
    return messages;
}

std::vector<std::filesystem::path> filesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    // Looks at the folder itself, not its subfolders, and throws if it does not exist. The
    // iteration order is unspecified, so sort before comparing several paths.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
}

}  // namespace samples
