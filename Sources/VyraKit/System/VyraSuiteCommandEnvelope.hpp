#pragma once
// One command from one suite application to another, as it lies in the target's drop file: a compact JSON object
// whose keys are the field names. The three optional fields are left out when absent and read null as absent.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"
#include "VyraKit/System/VyraSuiteCommandKind.hpp"

namespace vyra {

struct VyraSuiteCommandEnvelope {
    host::Uuid id;
    // Whole seconds in UTC on disk; a stored time with a fraction of a second does not read.
    std::chrono::system_clock::time_point timestamp;
    // Whatever the writer claims: any program of the user can write a drop file, so a receiver never grants more
    // because of the sender named here.
    VyraSuiteApp sourceApp = VyraSuiteApp::drevon;
    VyraSuiteApp targetApp = VyraSuiteApp::drevon;
    VyraSuiteCommandKind kind = VyraSuiteCommandKind::kestrinSmartOffload;
    std::optional<std::int32_t> targetPID;
    std::optional<std::string> targetName;
    std::optional<std::string> payload;

    friend bool operator==(const VyraSuiteCommandEnvelope&, const VyraSuiteCommandEnvelope&) = default;
};

void toJson(host::Json& out, const VyraSuiteCommandEnvelope& value);
void fromJson(const host::Json& in, VyraSuiteCommandEnvelope& value);

}  // namespace vyra
