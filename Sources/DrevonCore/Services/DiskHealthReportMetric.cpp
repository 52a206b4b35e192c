/*
 * Formats one label and value as a metrics-grid cell, inserting both unescaped, so callers must
 * escape outside text first.
 */
#include <fmt/format.h>

#include "DrevonCore/Services/DiskHealthReportFragments.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

std::string metric(std::string_view label, std::string_view value) {
    return fmt::format("<div class=\"metric\"><span>{}</span><strong>{}</strong></div>", label, value);
}

}  // namespace drevon::DiskHealthReportBuilder::fragments
