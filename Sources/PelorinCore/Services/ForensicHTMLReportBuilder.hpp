#pragma once
// The audit page of a recovery batch: one self-contained HTML document (inline styles, no scripts,
// no images) in English, with a print variant of its colours.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/ForensicAuditRow.hpp"

namespace pelorin::ForensicHTMLReportBuilder {

// Every inserted text is escaped; the three counts are shown as passed, whatever the rows say.
std::string build(std::string_view sourcePath, std::string_view destinationDirectory,
                  const std::vector<ForensicAuditRow>& rows, std::int64_t recoveredCount, std::int64_t skippedCount,
                  std::int64_t failedCount, std::int64_t totalBytes,
                  std::chrono::system_clock::time_point generatedAt = std::chrono::system_clock::now());

// &, <, >, " and ' as references ("&" first); tabs and line breaks as references too, so no line of the page is
// broken by the text; every other control character (host::isControlCharacter) shown as U+FFFD.
std::string htmlEscape(std::string_view text);

}  // namespace pelorin::ForensicHTMLReportBuilder
