#pragma once
// How severities are named in the tool's text output.

#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::cli {

// "OK", "ADVISORY", "WARNING", "CRITICAL".
std::string inCapitals(SmartAttributeSeverity severity);

}  // namespace drevon::cli
