#pragma once
// The diagnostics engine: turns what the readers gather about one physical disk into a scored,
// explained drive report.

#include <cstdint>
#include <string_view>

#include "DrevonCore/Engine/ATASmartKnowledgeBase.hpp"

namespace drevon {

class SmartDiagnosticsEngine {
private:
    static ATAAttributeMeta ataAttributeKnowledge(std::int64_t id, std::string_view fallbackName);
};

}  // namespace drevon
