#pragma once
// One line of the application log. Stored as compact JSON with sorted keys; every key is required
// when reading it back.

#include <string>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/System/VyraLogLevel.hpp"

namespace vyra {

struct VyraLogEntry {
    std::string id;         // upper-case UUID text
    std::string timestamp;  // UTC with milliseconds, "2026-12-13T00:45:12.345Z"
    VyraLogLevel level = VyraLogLevel::info;
    std::string category;
    std::string message;  // already redacted
    std::string version;
    std::string build;

    // "[timestamp] [LEVEL] [vversion#build] [category] message", as the plain-text export writes it.
    std::string plainTextLine() const;

    friend bool operator==(const VyraLogEntry&, const VyraLogEntry&) = default;
};

void toJson(host::Json& out, const VyraLogEntry& value);
void fromJson(const host::Json& in, VyraLogEntry& value);

}  // namespace vyra
