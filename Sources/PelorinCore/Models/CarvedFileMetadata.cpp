/*
 * Builds a one-line summary of a carved file's metadata: each detail that is present adds a part,
 * in a fixed order, and the parts are joined with a middle dot.
 */
#include "PelorinCore/Models/CarvedFileMetadata.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>

namespace pelorin {
namespace {

constexpr std::size_t kTablesShown = 4;

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::optional<std::string> CarvedFileMetadata::summaryLine() const {
    std::vector<std::string> parts;
    // Needs both dimensions; one alone is left out.
    if (pixelWidth && pixelHeight) parts.push_back(fmt::format("{}\u00D7{} px", *pixelWidth, *pixelHeight));
    if (hasText(cameraModel)) parts.push_back(*cameraModel);
    if (hasText(captureDate)) parts.push_back(*captureDate);
    if (pdfPageCount) parts.push_back(fmt::format("{} pages", *pdfPageCount));
    if (hasText(pdfTitle)) parts.push_back(*pdfTitle);
    if (!archiveEntries.empty()) parts.push_back(fmt::format("{} entries", archiveEntries.size()));
    if (!sqliteTables.empty()) {
        // Of seven tables the first four are named, with no sign that more exist; taking the
        // smaller count keeps the end iterator inside a shorter list.
        const auto shown = std::min(sqliteTables.size(), kTablesShown);
        const std::vector<std::string> first(sqliteTables.begin(),
                                             sqliteTables.begin() + static_cast<std::ptrdiff_t>(shown));
        parts.push_back(fmt::format("Tables: {}", fmt::join(first, ", ")));
    }
    if (parts.empty()) return std::nullopt;
    return fmt::format("{}", fmt::join(parts, " \u00B7 "));
}

}  // namespace pelorin
