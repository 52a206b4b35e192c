#pragma once
// Saved rescue scans: one JSON file per scan, wherever the caller chooses. Stateless.

#include <filesystem>

#include "PelorinCore/Models/RescueScanSession.hpp"

namespace pelorin::RescueSessionStore {

// Creates the missing folders and replaces the file atomically, so a failed save leaves an earlier
// file untouched. Throws std::filesystem::filesystem_error, std::system_error or host::JsonEncodeError.
void save(const RescueScanSession& session, const std::filesystem::path& to);

// Throws std::system_error when the file cannot be read and host::JsonDecodeError when it does not
// hold a complete scan.
RescueScanSession load(const std::filesystem::path& from);

}  // namespace pelorin::RescueSessionStore
