#pragma once
// Small pieces the store tests share: drives that differ only in identifier and serial number, dates, and an
// application log of their own so a test can see what a store logged.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/System/VyraAppLogger.hpp"

namespace samples {

// A healthy NVMe drive with every section filled.
drevon::DriveDiagnosticReport drive(const std::string& id, const std::string& serialNumber);

// "2026-11-01T08:00:00Z"-style UTC text to a date.
std::chrono::system_clock::time_point at(const std::string& iso8601);

std::shared_ptr<vyra::VyraAppLogger> loggerIn(const std::filesystem::path& folder);
// The messages logged at warning level or above, newest first.
std::vector<std::string> warningsOf(vyra::VyraAppLogger& logger);

// The files in `folder` whose names start with `prefix`.
std::vector<std::filesystem::path> filesStartingWith(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace samples
