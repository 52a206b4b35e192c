#pragma once
// Reads a release history (JSON lines, one record per line, appended in time order) and returns
// the records of one application, newest first. Never fails: an unreadable file gives no records
// and a line that is not a record is skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Bundle.hpp"
#include "VyraKit/System/VyraReleaseLogRecord.hpp"

namespace vyra::VyraReleaseLogReader {

// `app` matches regardless of case; without it every record is kept. The last line comes first:
// records are not sorted by date or version.
std::vector<VyraReleaseLogRecord> load(const std::filesystem::path& file, const std::optional<std::string>& app);

// The bundle's "release-log.jsonl" resource; no records when the bundle has none.
std::vector<VyraReleaseLogRecord> loadBundled(const std::optional<std::string>& app, const host::Bundle& bundle);

}  // namespace vyra::VyraReleaseLogReader
