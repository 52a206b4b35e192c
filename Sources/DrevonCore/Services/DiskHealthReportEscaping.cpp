#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "PelorinCore/Services/ForensicHTMLReportBuilder.hpp"

namespace drevon::DiskHealthReportBuilder {

// The rescue library's audit page escapes the same five characters in the same order, and shows control
// characters (bidirectional overrides included) as U+FFFD.
std::string escapeHTML(std::string_view text) { return pelorin::ForensicHTMLReportBuilder::htmlEscape(text); }

}  // namespace drevon::DiskHealthReportBuilder
