/*
 * Gives severities their spelling for text output.
 */
#include "DrevonCLI/SeverityText.hpp"

#include <algorithm>
#include <cctype>

namespace drevon::cli {

std::string inCapitals(SmartAttributeSeverity severity) {
    std::string text(rawValue(severity));
    // The unsigned char parameter matters: toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace drevon::cli
