/*
 * Turns a log entry into its two outward forms, a bracketed text line and a JSON object, and fills
 * an entry from that JSON again.
 */
#include "VyraKit/System/VyraLogEntry.hpp"

#include <fmt/format.h>

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

std::string VyraLogEntry::plainTextLine() const {
    return fmt::format("[{}] [{}] [v{}#{}] [{}] {}", timestamp, label(level), version, build, category, message);
}

// The key names must stay equal to those in fromJson, or entries already stored no longer read
// back.
void toJson(host::Json& out, const VyraLogEntry& value) {
    host::JsonObjectWriter{out}("id", value.id)("timestamp", value.timestamp)("level", value.level)(
        "category", value.category)("message", value.message)("version", value.version)("build", value.build);
}

void fromJson(const host::Json& in, VyraLogEntry& value) {
    host::JsonObjectReader{in}("id", value.id)("timestamp", value.timestamp)("level", value.level)(
        "category", value.category)("message", value.message)("version", value.version)("build", value.build);
}

}  // namespace vyra
