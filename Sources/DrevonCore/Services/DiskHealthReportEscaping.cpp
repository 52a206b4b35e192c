#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "PelorinCore/Services/ForensicHTMLReportBuilder.hpp"

namespace drevon::DiskHealthReportBuilder {

// The rescue library's audit page already escapes exactly these five characters in this order.
std::string escapeHTML(std::string_view text) { return pelorin::ForensicHTMLReportBuilder::htmlEscape(text); }

}  // namespace drevon::DiskHealthReportBuilder
